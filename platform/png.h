#pragma once
// A picture of the text screen as a VGA card shows it (see vga_picture.h),
// written as a 16-colour PNG.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/display.h"
#include "platform/vga_picture.h"

namespace lumo {

// width_px 720 draws 9 pixel columns per cell, as VGA did; 640 draws 8.
// phase: blinking cells and the cursor lit or dark (by default both lit, as
// in the first frames after a change). False when width_px is neither or
// the file cannot be written; a failed write leaves no file behind.
bool write_screen_png(const Display& display, const std::filesystem::path& file, int width_px = 720,
                      VgaPhase phase = {});

// The same picture as palette indices (0-15), row by row: 400 rows of
// width_px. Empty when width_px is neither 640 nor 720.
std::vector<std::uint8_t> render_screen(const Display& display, int width_px = 720, VgaPhase phase = {});

}  // namespace lumo
