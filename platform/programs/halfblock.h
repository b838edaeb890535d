#pragma once
// Pictures on the text screen: any picture is fitted into 80x50 square
// pixels (aspect kept, the rest black) and drawn as 80x25 cells of half
// blocks in the 16 colours of the PC text display.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/pc_colours.h"  // Rgb, vga_rgb

namespace lumo {

class Display;

// The 16 colours of the text display, VGA order (1 blue, 4 red, 6 brown).
const std::array<Rgb, 16>& vga_palette();

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row-major from the top-left corner
};

inline constexpr int kHalfBlockWidth = 80;
inline constexpr int kHalfBlockHeight = 50;

// The picture scaled (area-averaged) into the largest rectangle of its
// aspect inside 80x50, centred on black.
Picture fit_to_screen(const Picture& picture);

// One cell from its upper and lower pixel: the glyph (blank, 0xDF upper
// half, 0xDC lower half, 0xDB full) and the attribute whose two colours are
// nearest to the pixels. Backgrounds are 0-7, so two bright colours in one
// cell cannot both be exact; the best representable pair is taken.
struct HalfBlockCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x00;
  bool operator==(const HalfBlockCell&) const = default;
};
HalfBlockCell half_block_cell(Rgb upper, Rgb lower);

// Fits the picture and fills all 25 rows of the display with it.
void draw_half_blocks(Display& display, const Picture& picture);

// Mode 13h's frame buffer in the DAC's colours, 320x200 (none before the
// mode was first set).
Picture graphics_picture(const Display& display);

}  // namespace lumo
