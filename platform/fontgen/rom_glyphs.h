#pragma once
// Assembles the PC's ROM font (256 glyphs of 16 rows in code page 437
// order) from console fonts: each byte's glyph is looked up through the
// fonts' Unicode tables, the first font that has the character winning;
// what none has is taken from glyphs drawn here.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fontgen/psf.h"

namespace lumo::fontgen {

using FontBytes = std::array<std::uint8_t, 4096>;

struct RomFontResult {
  FontBytes glyphs{};
  std::vector<int> borrowed_bytes;  // bytes whose glyph came from a later font
  std::vector<int> drawn_bytes;     // bytes whose glyph came from our own drawings
  std::vector<int> missing_bytes;   // bytes found nowhere: left blank
};

RomFontResult assemble_rom_font(const std::vector<PsfFont>& fonts);

// Our own glyph for a code page 437 byte, when we have drawn one.
std::optional<std::array<std::uint8_t, 16>> drawn_glyph(std::uint8_t byte);

}  // namespace lumo::fontgen
