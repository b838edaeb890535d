#pragma once
// Glyphs drawn by hand in a text file: a line "= C" names the character,
// the next 16 lines hold its rows of 8 pixels ('#' lit, '.' dark). Lines
// starting with '#' before a glyph, and blank lines, are comments.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "issue/fonts/glyph_ops.h"

namespace lumo::fonts {

// nullopt with `error` ("FILE:LINE: what") on a malformed file.
std::optional<std::map<char, Glyph>> read_glyph_file(const std::filesystem::path& file, std::string& error);

}  // namespace lumo::fonts
