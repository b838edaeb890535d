/*
 * Decodes one UTF-8 character: the lead byte sets the length and the smallest value allowed, each
 * continuation byte adds six bits, and the range is checked last.
 */
#include "platform/utf8.h"

namespace lumo {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

Utf8Char decode_utf8(std::string_view bytes, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(bytes[pos]);
  if (lead < 0x80) return {Utf8Char::Kind::character, lead, 1};
  std::size_t length = 0;
  char32_t smallest = 0;  // below it, the form is overlong
  char32_t code_point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    smallest = 0x80;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    smallest = 0x800;
    code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    smallest = 0x10000;
    code_point = lead & 0x07;
  } else {
    return {};  // a continuation byte without a lead, C0, C1 or F5-FF
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (pos + k >= bytes.size()) return {Utf8Char::Kind::incomplete, 0, k};
    const auto next = static_cast<unsigned char>(bytes[pos + k]);
    if (!is_continuation(next)) return {Utf8Char::Kind::invalid, 0, k};
    // E2 82 AC grows from 0x2 to 0x82 to 0x20AC, the euro sign.
    code_point = (code_point << 6) | (next & 0x3F);
  }
  // E0 80 80 passes the byte checks but gives 0, below 0x800, so all three bytes are refused.
  if (code_point < smallest || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return {Utf8Char::Kind::invalid, 0, length};
  }
  return {Utf8Char::Kind::character, code_point, length};
}

}  // namespace lumo
