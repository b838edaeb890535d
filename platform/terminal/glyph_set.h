#pragma once
// The bytes sent to a terminal for each code page 437 glyph, in the
// character set of the reader's locale: UTF-8 shows every glyph as the PC
// drew it; a single-byte set (Latin-1, KOI8-R ...) gets each glyph it has,
// and the rest their nearest ASCII (cp437_to_ascii: '+' '-' '|' '#'), as
// terminal programs draw lines where the set has none. Never a control
// byte; 0x00 and 0xFF are blanks.
#include <array>
#include <cstdint>
#include <string>

namespace lumo {

class GlyphSet {
 public:
  // UTF-8.
  GlyphSet();

  // For a character set by its iconv name (nl_langinfo(CODESET) gives it:
  // "UTF-8", "ISO-8859-1", "ANSI_X3.4-1968" for the C locale ...). One
  // that iconv does not know gets ASCII.
  static GlyphSet for_charset(const std::string& charset);
  // The character set of the locale the environment names (LC_ALL, then
  // LC_CTYPE, then LANG; none is the C locale's, ASCII). A locale that is
  // not installed is taken at its name's word (".UTF-8", ".ISO-8859-1"),
  // else as C.
  static std::string locale_charset();
  static GlyphSet from_locale() { return for_charset(locale_charset()); }

  const std::string& operator[](std::uint8_t byte) const { return glyphs_[byte]; }
  bool utf8() const { return utf8_; }

 private:
  std::array<std::string, 256> glyphs_;
  bool utf8_ = true;
};

}  // namespace lumo
