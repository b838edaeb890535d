/*
 * Converts between code page 437 bytes, their Unicode glyphs and plain ASCII substitutes. Byte to
 * glyph goes through two fixed tables, with most of ASCII passed straight through between them.
 * The other direction uses a hash map filled from that same function on first use, so a change to
 * the tables reaches both directions. append_utf8 assembles the UTF-8 output, while decode_utf8
 * splits up the input. Text that cannot be converted becomes '?', and no error is reported.
 */
#include "platform/cp437.h"

#include <array>
#include <string_view>
#include <unordered_map>

#include "platform/utf8.h"

namespace lumo {
namespace {

constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// cp437_to_ascii of bytes 0x00-0x1F and 0x80-0xFF, row by row as the tables above.
constexpr std::string_view kLowAscii = " oo*****#o#*****><|!PS#|^v><L-^v";
// The literals join into one string of 128 characters, one literal for each high digit: 0xE1 is
// the second character of the seventh, 'B' for the sharp s. Dropping a character would shift every
// byte after it.
constexpr std::string_view kHighAscii =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--//!<>"
    "###|++++++|+++++"
    "++++-++++++++-++"
    "+++++++++++#####"
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";

// Built on the first call and kept until the program ends, so the returned reference stays valid
// even while static objects are destroyed. Byte 0 is left out: it shares U+0020 with byte 0x20,
// which is the entry wanted for a space.
const std::unordered_map<char32_t, std::uint8_t>& reverse_table() {
  static const auto* table = [] {
    auto* map = new std::unordered_map<char32_t, std::uint8_t>();
    for (int byte = 255; byte >= 1; --byte) {
      (*map)[cp437_to_unicode(static_cast<std::uint8_t>(byte))] =
          static_cast<std::uint8_t>(byte);
    }
    for (int byte = 0x20; byte < 0x7F; ++byte) (*map)[byte] = byte;
    (*map)[0x00B5] = 0xE6;
    (*map)[0x03B2] = 0xE1;  // beta is written with the sharp s glyph
    return map;
  }();
  return *table;
}

}  // namespace

// 0x7F lies outside both tables, so it needs its own case ahead of the ASCII one. 0xBA, for
// example, reads kHigh[0x3A], which is U+2551.
char32_t cp437_to_unicode(std::uint8_t byte) {
  if (byte < 0x20) return kLow[byte];
  if (byte == 0x7F) return 0x2302;
  if (byte < 0x80) return byte;
  return kHigh[byte - 0x80];
}

char cp437_to_ascii(std::uint8_t byte) {
  if (byte < 0x20) return kLowAscii[byte];
  if (byte == 0x7F) return '^';  // the house
  if (byte < 0x80) return static_cast<char>(byte);
  return kHighAscii[byte - 0x80];
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+2551 comes out as E2 95 91: the top 4 bits, then 6, then 6.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string cp437_to_utf8(std::uint8_t byte) {
  std::string out;
  append_utf8(out, cp437_to_unicode(byte));
  return out;
}

std::string cp437_string_to_utf8(std::string_view bytes) {
  std::string out;
  // An estimate only: line drawing takes three bytes a character, and the string then grows by
  // itself.
  out.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) append_utf8(out, cp437_to_unicode(byte));
  return out;
}

std::string utf8_to_cp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  const auto& table = reverse_table();
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Char ch = decode_utf8(utf8, i);
    i += ch.length;
    if (ch.kind != Utf8Char::Kind::character) {
      out += '?';  // bytes that make no character, or a character cut off at the end
      continue;
    }
    // ASCII goes past the table, so U+0007 stays byte 0x07; the bullet U+2022, found in the table,
    // gives the same byte.
    if (ch.code_point < 0x80) {
      out += static_cast<char>(ch.code_point);
      continue;
    }
    const auto found = table.find(ch.code_point);
    out += found == table.end() ? '?' : static_cast<char>(found->second);
  }
  return out;
}

}  // namespace lumo
