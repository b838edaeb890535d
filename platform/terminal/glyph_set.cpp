/*
 * Builds a table of 256 strings, one for each code page 437 byte, for a given character set.
 * Outside UTF-8 each byte starts from its ASCII fallback, and iconv's answer replaces that only
 * when it is a single byte that passes the checks in convert. The set's name comes from a
 * temporary locale object made from the environment, or from parsing the variables when that
 * locale cannot be made.
 */
#include "platform/terminal/glyph_set.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/cp437.h"

namespace lumo {
namespace {

constexpr const char* kAscii = "ANSI_X3.4-1968";

bool blank(int byte) { return byte == 0x00 || byte == 0xFF; }

std::string lower_without_dashes(std::string text) {
  std::erase_if(text, [](char c) { return c == '-' || c == '_'; });
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool names_utf8(const std::string& charset) { return lower_without_dashes(charset) == "utf8"; }

// The locale's name as setlocale(LC_CTYPE, "") would read it.
std::string locale_name() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

// The one glyph in the set, when it is a single printable byte there (a
// multi-byte one might take two cells).
bool convert(iconv_t to_set, const std::string& utf8, char& out) {
  char buffer[8];
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  char* at = buffer;
  std::size_t out_left = sizeof buffer;
  // The handle serves many glyphs, so each starts from the initial shift state, whatever a failed
  // call left behind.
  iconv(to_set, nullptr, nullptr, nullptr, nullptr);
  if (iconv(to_set, &in, &in_left, &at, &out_left) == static_cast<std::size_t>(-1)) return false;
  // Writes the closing shift sequence of a stateful set; such extra bytes make the length test
  // below refuse the glyph.
  if (iconv(to_set, nullptr, nullptr, &at, &out_left) == static_cast<std::size_t>(-1)) return false;
  if (at - buffer != 1) return false;
  const auto byte = static_cast<unsigned char>(buffer[0]);
  if (byte < 0x20 || byte == 0x7F) return false;
  out = buffer[0];
  return true;
}

}  // namespace

GlyphSet::GlyphSet() {
  for (int b = 0; b < 256; ++b) {
    glyphs_[b] = blank(b) ? std::string(" ") : cp437_to_utf8(static_cast<std::uint8_t>(b));
  }
}

GlyphSet GlyphSet::for_charset(const std::string& charset) {
  GlyphSet set;
  if (names_utf8(charset)) return set;
  set.utf8_ = false;
  iconv_t to_set = iconv_open(charset.c_str(), "UTF-8");
  // iconv_open's failure is (iconv_t)-1, a pointer made from an integer.
  const bool opened = to_set != reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    char glyph = cp437_to_ascii(byte);
    // The result can be dropped: convert writes glyph only on success, so the ASCII fallback stays
    // otherwise.
    if (!blank(b) && (b < 0x20 || b >= 0x7F) && opened) convert(to_set, cp437_to_utf8(byte), glyph);
    set.glyphs_[b] = std::string(1, glyph);
  }
  if (opened) iconv_close(to_set);
  return set;
}

std::string GlyphSet::locale_charset() {
  // Without touching the program's own locale (setlocale would).
  if (const locale_t locale = newlocale(LC_CTYPE_MASK, "", nullptr); locale != nullptr) {
    std::string charset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return charset;
  }
  const std::string name = locale_name();
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return kAscii;
  // In de_DE.ISO-8859-1@euro the dot is at 5 and the @ at 16, so 10 characters are taken; without
  // an @ the count is huge and substr stops at the end.
  const std::string charset = name.substr(dot + 1, name.find('@', dot) - dot - 1);
  return names_utf8(charset) ? "UTF-8" : charset;
}

}  // namespace lumo
