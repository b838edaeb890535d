#include "issue/fonts/styles.h"

#include <algorithm>
#include <functional>

namespace lumo::fonts {
namespace {

Glyph glyph_of(const fontgen::FontBytes& font, int byte) {
  Glyph g{};
  std::copy_n(font.begin() + byte * 16, 16, g.begin());
  return g;
}

bool is_letter_or_digit(int byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= 0x80 && byte <= 0xA5) || byte == 0xE1;
}

bool is_small_letter(int byte) { return byte >= 'a' && byte <= 'z'; }

// The capital under an accented letter of 0x80-0xA5 (0 for none: the
// ligatures, currency signs and f with hook).
char base_capital(int byte) {
  static constexpr char kBases[] = "CUEAAAACEEEIIIAAE\0\0OOOUUYOU\0\0\0\0\0AIOUNN";
  if (byte < 0x80 || byte > 0xA5) return 0;
  return kBases[byte - 0x80];
}

bool is_accented_small(int byte) {
  switch (byte) {
    case 0x81: case 0x82: case 0x83: case 0x84: case 0x85: case 0x86: case 0x87: case 0x88:
    case 0x89: case 0x8A: case 0x8B: case 0x8C: case 0x8D: case 0x93: case 0x94: case 0x95:
    case 0x96: case 0x97: case 0x98: case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA4:
      return true;
    default:
      return false;
  }
}

// ROMAN: a light face whose upright strokes are doubled (thick stems, thin
// hairlines), with serifs at the free ends of the stems.
Glyph roman(const BaseFonts& b, int byte) {
  const Glyph base = thicken_stems(glyph_of(b.terminus, byte), 3);
  return is_letter_or_digit(byte) ? add_serifs(base, 1, 3) : base;
}

// SCRIPT: a slanted thin hand whose small letters join along the base line.
Glyph script(const BaseFonts& b, int byte) {
  constexpr int kFixedBaseRow = 12;
  const Glyph slanted = slant(glyph_of(b.fixed, byte), 4, kFixedBaseRow);
  return is_small_letter(byte) || is_accented_small(byte) ? join_strokes(slanted, kFixedBaseRow) : slanted;
}

// ANTIQUE: a light face with serifs, small capitals for the small letters
// and old-style figures (0-2 small, 6 and 8 rising, the others hanging).
Glyph antique_plain(const BaseFonts& b, int byte) { return add_serifs(glyph_of(b.terminus, byte), 1, 3); }

Glyph antique(const BaseFonts& b, int byte) {
  if (is_small_letter(byte)) return small_capital(antique_plain(b, byte - 'a' + 'A'));
  if (is_accented_small(byte)) {
    const Glyph small = small_capital(antique_plain(b, base_capital(byte)));
    const Glyph original = glyph_of(b.terminus, byte);
    const Glyph accented = with_rows(small, original, 0, 4);
    return byte == 0x87 ? with_rows(accented, original, 12, 15) : accented;  // the cedilla
  }
  if (byte >= '0' && byte <= '2') return small_capital(antique_plain(b, byte));
  if (byte == '3' || byte == '4' || byte == '5' || byte == '7' || byte == '9')
    return shift(antique_plain(b, byte), 0, 3);
  return antique_plain(b, byte);
}

// BRODWAY: a fat display face: heavy stems, hairline joins, and an
// art-deco inline cut into the stems.
Glyph broadway(const BaseFonts& b, int byte) { return inline_stems(thicken_stems(glyph_of(b.vga, byte), 3)); }

// SANSERIF: clean even strokes.
Glyph sanserif(const BaseFonts& b, int byte) { return glyph_of(b.terminus, byte); }

// COURRIER: a typewriter's even thin strokes with slab serifs.
Glyph courier(const BaseFonts& b, int byte) {
  const Glyph base = glyph_of(b.fixed, byte);
  return is_letter_or_digit(byte) ? add_serifs(base, 1, 3) : base;
}

// An accented letter made of a letter of the style and the accent of the
// PC's own glyph: accents of small letters stand on rows 0-4, of capitals
// on rows 0-1 (the capital loses its top row to them), the cedilla below.
Glyph with_accent(const Glyph& letter, const BaseFonts& b, int byte) {
  const Glyph original = glyph_of(b.vga, byte);
  Glyph out = letter;
  if (is_accented_small(byte)) {
    out = with_rows(letter, original, 0, 4);
  } else {
    out[3] = static_cast<std::uint8_t>(out[3] | out[2]);
    out = with_rows(out, original, 0, 2);
  }
  if (byte == 0x80 || byte == 0x87) out = with_rows(out, original, 12, 15);
  return out;
}

// MEDIEVAL: blackletter drawn by hand, signs from a heavy face.
Glyph medieval(const BaseFonts& b, int byte) {
  const auto drawn = b.medieval.find(static_cast<char>(byte));
  if (byte < 0x80 && drawn != b.medieval.end()) return drawn->second;
  const char capital = base_capital(byte);
  if (capital != 0) {
    const char letter = is_accented_small(byte) ? static_cast<char>(capital - 'A' + 'a') : capital;
    const auto base = b.medieval.find(letter);
    if (base != b.medieval.end()) return with_accent(base->second, b, byte);
  }
  return glyph_of(b.terminus_bold, byte);
}

// IBM STANDART: the PC's own letters.
Glyph ibm(const BaseFonts& b, int byte) { return glyph_of(b.vga, byte); }

// Thickened stems can make l the twin of I: l then keeps its top serif on
// the left only, as book faces draw it.
void keep_l_apart_from_capital_i(fontgen::FontBytes& font) {
  Glyph l = glyph_of(font, 'l');
  if (l != glyph_of(font, 'I')) return;
  for (int y = 0; y < 16; ++y) {
    Glyph top_row{};
    top_row[0] = l[static_cast<std::size_t>(y)];
    if (top_row[0] == 0) continue;
    set(l, right_column(top_row), y, false);
    break;
  }
  std::copy(l.begin(), l.end(), font.begin() + 'l' * 16);
}

using StyleFunction = std::function<Glyph(const BaseFonts&, int)>;

struct StyleRow {
  FontStyle style;
  StyleFunction draw;
};

const std::vector<StyleRow>& style_rows() {
  static const std::vector<StyleRow> kRows = {
      {{"ROM", "ROMAN"}, roman},       {{"scr", "SCRIPT"}, script},     {{"ant", "ANTIQUE"}, antique},
      {{"bro", "BRODWAY"}, broadway},  {{"san", "SANSERIF"}, sanserif}, {{"cou", "COURRIER"}, courier},
      {{"med", "MEDIEVAL"}, medieval}, {{"ibm", "IBM STANDART"}, ibm},
  };
  return kRows;
}

}  // namespace

const std::vector<FontStyle>& font_styles() {
  static const std::vector<FontStyle> kStyles = [] {
    std::vector<FontStyle> styles;
    for (const StyleRow& row : style_rows()) styles.push_back(row.style);
    return styles;
  }();
  return kStyles;
}

bool is_styled_byte(int byte) { return (byte >= 0x21 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xAF) || byte == 0xE1; }

fontgen::FontBytes make_font(const std::string& code, const BaseFonts& bases, const fontgen::FontBytes& rom) {
  fontgen::FontBytes font = rom;
  for (const StyleRow& row : style_rows()) {
    if (row.style.code != code) continue;
    for (int byte = 0; byte < 256; ++byte) {
      if (!is_styled_byte(byte)) continue;
      const Glyph g = row.draw(bases, byte);
      std::copy(g.begin(), g.end(), font.begin() + byte * 16);
    }
  }
  keep_l_apart_from_capital_i(font);
  return font;
}

}  // namespace lumo::fonts
