/*
 * Checks how a screen row is read back as text and whether it holds a highlighted bar. The tests
 * draw cells on a display, then ask about single rows. Text comes back as UTF-8 with its trailing
 * blanks cut; a bar is one coloured run with letters in it and black to its right.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/display.h"
#include "platform/screen_lines.h"

namespace lumo {
namespace {

TEST(ScreenLines, GlyphsAsUnicodeWithoutTrailingBlanks) {
  Display display;
  display.put_run(3, 2,
                  "\xC9\xCD Gr\x81\xE1"
                  "e  ",
                  0x07);
  display.put(3, 79, 0xFF, 0x07);  // shows as a blank too
  EXPECT_EQ(screen_line(display, 3), " ╔═ Grüße");
  EXPECT_EQ(screen_line(display, 4), "");
  // Byte 0 counts as a blank: at column 80 it is cut off, at column 1 it stays as a leading space.
  display.put(4, 80, 0x00, 0x07);
  display.put(4, 1, 0x00, 0x07);
  display.put(4, 2, 'x', 0x07);
  EXPECT_EQ(screen_line(display, 4), " x");
}

TEST(ScreenLines, BarsAreTextOnColourBetweenBlack) {
  struct Case {
    const char* what;
    int from;    // first column of the coloured run
    int to;      // its last column
    // A negative value asks for blanks instead of letters: -0x4F fills the run with spaces in
    // 0x4F.
    int attr;    // the run's attribute
    int beside;  // 1: a second coloured run at columns 70-72; 2: black art there
    bool bar;
  };
  constexpr Case kCases[] = {
      {"a menu's highlighted entry", 30, 45, 0x4F, 0, true},
      {"the entry's row when not highlighted", 30, 45, 0x07, 0, false},
      {"a band across the whole row", 1, 80, 0x4F, 0, false},
      {"colour up to the row's end", 30, 80, 0x4F, 0, false},
      {"colour from the row's start", 1, 45, 0x4F, 0, true},
      {"two coloured runs", 30, 45, 0x4F, 1, false},
      {"a coloured run within art", 30, 45, 0x4F, 2, false},
      {"a blinking bar", 30, 45, 0xCF, 0, true},
      {"coloured blanks only", 30, 45, -0x4F, 0, false},
  };
  for (const Case& c : kCases) {
    Display display;
    const int attr = c.attr < 0 ? -c.attr : c.attr;
    for (int col = c.from; col <= c.to; ++col) {
      display.put(10, col, c.attr < 0 ? ' ' : static_cast<std::uint8_t>('a' + col % 26),
                  static_cast<std::uint8_t>(attr));
    }
    if (c.beside == 1) display.put_run(10, 70, "xyz", 0x1F);
    // These shades are on black, yet art beside the run is enough to make it no bar.
    if (c.beside == 2) display.put_run(10, 70, "\xB0\xB1\xB2", 0x07);
    EXPECT_EQ(row_has_bar(display, 10), c.bar) << c.what;
    EXPECT_FALSE(row_has_bar(display, 11)) << c.what;
  }
}

}  // namespace
}  // namespace lumo
