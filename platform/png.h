#pragma once
// A picture of the text screen as a VGA card shows it: 80x25 cells of 8x16
// glyphs from the font loaded on the display (the ROM font when none is),
// in the VGA palette. The hardware cursor is not drawn.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/display.h"

namespace lumo {

// width_px 720 draws 9 pixel columns per cell (the ninth repeats the eighth
// for the line-drawing bytes 0xC0-0xDF, as VGA did, else background);
// 640 draws 8. Blinking cells are shown lit. False when width_px is neither
// or the file cannot be written; a failed write leaves no file behind.
bool write_screen_png(const Display& display, const std::filesystem::path& file, int width_px = 720);

// The same picture as palette indices (0-15), row by row: 400 rows of
// width_px. Empty when width_px is neither 640 nor 720.
std::vector<std::uint8_t> render_screen(const Display& display, int width_px = 720);

}  // namespace lumo
