/*
 * Parses the glyph text one line at a time and gives up at the first malformed one. Each pass of
 * the outer loop takes a header, then an inner loop consumes its 16 pixel rows, so '#' opens a
 * comment only between glyphs and is a lit pixel inside one.
 */
#include "issue/fonts/glyph_file.h"

#include <fstream>

namespace lumo::fonts {

std::optional<std::map<char, Glyph>> read_glyph_file(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = file.string() + ": cannot read";
    return std::nullopt;
  }
  std::map<char, Glyph> glyphs;
  std::string line;
  int line_number = 0;
  auto fail = [&](const std::string& what) {
    error = file.string() + ":" + std::to_string(line_number) + ": " + what;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++line_number;
    if (line.empty() || line[0] == '#') continue;
    if (line.size() != 3 || line[0] != '=' || line[1] != ' ') return fail("expected \"= C\"");
    const char ch = line[2];
    if (glyphs.count(ch) != 0) return fail(std::string("second glyph for ") + ch);
    Glyph glyph{};
    for (int row = 0; row < 16; ++row) {
      // At end of file line_number is not advanced, so the error names the last line read.
      if (!std::getline(in, line)) return fail("glyph cut short");
      ++line_number;
      if (line.size() != 8) return fail("a row has 8 pixels");
      for (int x = 0; x < 8; ++x) {
        if (line[static_cast<std::size_t>(x)] != '#' && line[static_cast<std::size_t>(x)] != '.')
          return fail("pixels are '#' or '.'");
        if (line[static_cast<std::size_t>(x)] == '#') set(glyph, x, row);
      }
    }
    glyphs.emplace(ch, glyph);
  }
  return glyphs;
}

}  // namespace lumo::fonts
