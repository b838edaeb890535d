#pragma once
// Code page 437: the byte each screen cell holds, and the glyph it shows.
#include <cstdint>
#include <string>
#include <string_view>

namespace lumo {

// The glyph of a byte as the PC draws it, bytes 0-31 and 127 included.
// 0x00 maps to U+0020 and 0xFF to U+00A0: both show as blanks.
char32_t cp437_to_unicode(std::uint8_t byte);

// The nearest printable ASCII character, for a terminal whose character set
// lacks the glyph: '+' '-' '|' for line drawing, '#' for blocks and shades,
// letters without their accents. 0x00 and 0xFF are blanks.
char cp437_to_ascii(std::uint8_t byte);

// The glyph as UTF-8.
std::string cp437_to_utf8(std::uint8_t byte);
std::string cp437_string_to_utf8(std::string_view bytes);

// Turns UTF-8 text (source literals such as "╔══╗", "drücken") into code page
// 437 bytes. Characters below 0x80 pass unchanged; a character the code page
// lacks becomes '?'.
std::string utf8_to_cp437(std::string_view utf8);

// Appends the UTF-8 encoding of a code point.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace lumo
