// Build tool: a PNG sheet of a font's 256 glyphs with a line of sample text,
// as a check for people.
//   font_sheet OUTPUT.png TITLE [FONT.fnt]   (no font file: the ROM font)
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/png.h"

namespace {

// Clips at the right edge: text beyond column kCols is dropped, not wrapped. The cast keeps bytes
// above 0x7F as glyph numbers instead of negative values.
void print(lumo::Display& display, int row, int col, const std::string& text, std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) <= lumo::Display::kCols; ++i)
    display.put(row, col + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attr);
}

// Byte 0x41 lands in row 4 + 4 = 8, column 24 + 2 * 1 = 26, so its labels read 40 on the left and
// 1 on top.
void lay_out_sheet(lumo::Display& display, const std::string& title) {
  constexpr char kHex[] = "0123456789ABCDEF";
  constexpr std::uint8_t kLabel = 0x07, kGlyphs = 0x1F, kTitle = 0x0E;
  print(display, 1, 2, title, kTitle);
  const int left = 24;
  for (int col = 0; col < 16; ++col) print(display, 3, left + 2 * col, std::string(1, kHex[col]), kLabel);
  for (int row = 0; row < 16; ++row) {
    print(display, 4 + row, left - 3, std::string(1, kHex[row]) + "0", kLabel);
    // Fills columns 23 to 55 with the glyph colours first, so the gaps between glyphs share their
    // background. Done after the glyphs, it would blank them.
    for (int col = -1; col < 32; ++col) display.put(4 + row, left + col, ' ', kGlyphs);
    for (int col = 0; col < 16; ++col)
      display.put(4 + row, left + 2 * col, static_cast<std::uint8_t>(row * 16 + col), kGlyphs);
  }
  print(display, 21, 2, "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG  0123456789", 0x0F);
  print(display, 22, 2, "the quick brown fox jumps over the lazy dog  !?.,:;()&$%", 0x0F);
  // These are raw code page 437 bytes. The literal is split after \xE1 because a hex escape would
  // otherwise take the following e as another digit.
  print(display, 23, 2, "\xC9\xCD\xCD\xCB\xCD\xCD\xBB \xDA\xC4\xC4\xC2\xC4\xC4\xBF \xB0\xB1\xB2\xDB\xDC\xDF\xDD\xDE\xFE"
                        "  Gr\x81\xE1" "e aus D\x81sseldorf, \x84\x94\x81 \x8E\x99\x9A", 0x0B);
  print(display, 24, 2, "\xC8\xCD\xCD\xCA\xCD\xCD\xBC \xC0\xC4\xC4\xC1\xC4\xC4\xD9", 0x0B);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: font_sheet OUTPUT.png TITLE [FONT.fnt]\n";
    return 2;
  }
  lumo::Display display;
  if (argc == 4) {
    std::ifstream in(argv[3], std::ios::binary);
    std::vector<std::uint8_t> glyphs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 256 glyphs of 16 bytes make 4096. A file that cannot be opened reads as empty and is refused
    // here too.
    if (glyphs.size() != 4096) {
      std::cerr << "font_sheet: " << argv[3] << " is not a 4096-byte font\n";
      return 1;
    }
    display.load_font(argv[2], std::move(glyphs));
  }
  lay_out_sheet(display, argv[2]);
  if (!lumo::write_screen_png(display, argv[1], 720)) {
    std::cerr << "font_sheet: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
