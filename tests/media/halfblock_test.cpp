/*
 * Checks how a picture turns into text cells that each show two pixels, one above the other. The
 * tests follow the path in order: a glyph and attribute for one pair of colours, the scaling to
 * 80x50 pixels, then both together drawn onto a Display. Expected attributes hold the background's
 * palette number in the high four bits and the foreground's in the low four.
 */
#include "platform/programs/halfblock.h"

#include <gtest/gtest.h>

#include "platform/display.h"

namespace lumo {
namespace {

Rgb vga(int index) { return vga_palette()[static_cast<std::size_t>(index)]; }

TEST(HalfBlock, CellOfTwoPixelsTakesGlyphAndColours) {
  struct Case {
    const char* what;
    Rgb upper;
    Rgb lower;
    HalfBlockCell expected;
  };
  // Only colours 0 to 7 can be a background, so a bright colour decides which half is the
  // foreground. Of two bright ones, one gives way: yellow keeps 14 and the light cyan below
  // becomes 3, giving 0x3E.
  const Case kCases[] = {
      {"bright over dark: upper half in the foreground", vga(15), vga(1), {0xDF, 0x1F}},
      {"dark over bright: lower half in the foreground", vga(0), vga(14), {0xDC, 0x0E}},
      {"two dark colours: upper half, lower as background", vga(2), vga(6), {0xDF, 0x62}},
      {"one dark colour: a blank on that background", vga(4), vga(4), {' ', 0x44}},
      {"one bright colour: a full block", vga(10), vga(10), {0xDB, 0x0A}},
      {"colours off the palette go to the nearest", Rgb{200, 20, 20}, Rgb{10, 5, 0}, {0xDF, 0x04}},
      {"two bright colours: the nearest pair a cell can show", vga(14), Rgb{60, 240, 240}, {0xDF, 0x3E}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(half_block_cell(c.upper, c.lower), c.expected) << c.what;
  }
}

TEST(HalfBlock, FitKeepsAspectAndLetterboxesInBlack) {
  struct Case {
    int width, height;
    int left, top, fit_width, fit_height;
  };
  // The smaller of the two scales wins: 100x10 shrinks by 0.8 to 80x8, leaving (50 - 8) / 2 = 21
  // rows above.
  const Case kCases[] = {
      {100, 10, 0, 21, 80, 8},   // wide: bands above and below
      {10, 50, 35, 0, 10, 50},   // tall: bands left and right
      {160, 100, 0, 0, 80, 50},  // exactly twice the screen
      {4, 5, 20, 0, 40, 50},     // small pictures are enlarged
  };
  for (const Case& c : kCases) {
    Picture picture{c.width, c.height,
                    std::vector<Rgb>(static_cast<std::size_t>(c.width) * c.height, vga(9))};
    const Picture fitted = fit_to_screen(picture);
    ASSERT_EQ(fitted.width, 80);
    ASSERT_EQ(fitted.height, 50);
    for (int y = 0; y < 50; ++y) {
      for (int x = 0; x < 80; ++x) {
        const bool inside = x >= c.left && x < c.left + c.fit_width && y >= c.top &&
                            y < c.top + c.fit_height;
        ASSERT_EQ(fitted.pixels[static_cast<std::size_t>(y) * 80 + x], inside ? vga(9) : Rgb{})
            << c.width << "x" << c.height << " at " << x << "," << y;
      }
    }
  }
}

TEST(HalfBlock, DownscalingAveragesTheArea) {
  // 2x2 source pixels per screen pixel: half white, half black gives grey.
  Picture picture{160, 100, {}};
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 160; ++x) picture.pixels.push_back(x % 2 == 0 ? vga(15) : vga(0));
  const Picture fitted = fit_to_screen(picture);
  // Two white and two black pixels average 127.5, rounded up to 128.
  EXPECT_EQ(fitted.pixels[0], (Rgb{128, 128, 128}));
  Display display;
  draw_half_blocks(display, picture);
  EXPECT_EQ(display.at(1, 1), (Cell{' ', 0x77}));  // light grey is the nearest colour
  // The opposite corner shows that the drawing reaches the whole screen.
  EXPECT_EQ(display.at(25, 80), (Cell{' ', 0x77}));
}

}  // namespace
}  // namespace lumo
