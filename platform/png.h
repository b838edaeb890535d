#pragma once
// A picture of the screen as a VGA card shows it (see vga_picture.h),
// written as a PNG of 16 colours (text mode) or 256 (mode 13h).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/display.h"
#include "platform/vga_picture.h"

namespace lumo {

// width_px 720 draws 9 pixel columns per cell, as VGA did; 640 draws 8
// (mode 13h is 640 wide either way). phase: blinking cells and the cursor
// lit or dark (by default both lit, as in the first frames after a change).
// False when width_px is neither or the file cannot be written; a failed
// write leaves no file behind.
bool write_screen_png(const Display& display, const std::filesystem::path& file, int width_px = 720,
                      VgaPhase phase = {});

// The same picture; none when width_px is neither 640 nor 720.
std::optional<VgaPicture> render_screen(const Display& display, int width_px = 720, VgaPhase phase = {});

}  // namespace lumo
