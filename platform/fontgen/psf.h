#pragma once
// PSF console fonts (versions 1 and 2, gzip-compressed or plain) as the
// Linux console tools ship them: glyph bitmaps and the Unicode table that
// says which characters each glyph shows.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumo::fontgen {

struct PsfFont {
  int width_px = 0;
  int height_px = 0;
  int bytes_per_row = 0;
  std::vector<std::vector<std::uint8_t>> glyphs;  // one bitmap per glyph
  std::map<char32_t, int> glyph_of;               // from the Unicode table
};

// Reads a font; nullopt with `error` set when the file is unreadable, not
// a PSF font, or has no Unicode table.
std::optional<PsfFont> read_psf(const std::filesystem::path& file, std::string& error);

// The 8x16 glyph for a character as 16 row bytes (bit 7 leftmost), or
// nullopt when the font lacks it or is not 8 pixels wide and 16 high.
std::optional<std::vector<std::uint8_t>> glyph_8x16(const PsfFont& font, char32_t ch);

}  // namespace lumo::fontgen
