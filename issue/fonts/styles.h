#pragma once
// The eight screen fonts of the issue, one per code that fon.com takes.
#include <map>
#include <string>
#include <vector>

#include "issue/fonts/glyph_ops.h"
#include "platform/fontgen/rom_glyphs.h"

namespace lumo::fonts {

// The console fonts the styles start from, each assembled in code page 437
// order like the ROM font.
struct BaseFonts {
  fontgen::FontBytes vga{};
  fontgen::FontBytes fixed{};
  fontgen::FontBytes terminus{};
  fontgen::FontBytes terminus_bold{};
  std::map<char, Glyph> medieval;  // drawn by hand: A-Z, a-z, 0-9
};

struct FontStyle {
  std::string code;  // the file is code + ".fnt"
  std::string name;  // as the font chooser shows it
};

const std::vector<FontStyle>& font_styles();

// Bytes whose glyphs a style redraws: ASCII letters, digits and signs, the
// accented letters and signs of 0x80-0xAF, and sharp s. Everything else
// (symbols, box lines, blocks, Greek) stays as the ROM font has it.
bool is_styled_byte(int byte);

// The 4096 bytes of a style's font; rom supplies the unstyled glyphs.
fontgen::FontBytes make_font(const std::string& code, const BaseFonts& bases, const fontgen::FontBytes& rom);

}  // namespace lumo::fonts
