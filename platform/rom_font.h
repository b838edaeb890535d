#pragma once
// The PC's built-in 8x16 font in code page 437 order: glyph of byte b at
// offset b*16, 16 rows of 8 pixels, bit 7 the leftmost. Made at build time
// from a Debian console font (see docs/fonts.md).
#include <array>
#include <cstdint>

namespace lumo {

const std::array<std::uint8_t, 4096>& rom_font();

}  // namespace lumo
