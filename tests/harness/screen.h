#pragma once
// Screens as text: Display::dump() gives 25 glyph rows, "--", 25 rows of
// attributes (two hex digits per cell) and "cursor ROW COLUMN".
//
// expect_screen(display, "name") compares the dump with the golden file
// tests/golden/<name>.txt and reports the differing rows as a test failure.
// With LUMO_UPDATE_GOLDEN=1 in the environment it writes the file instead.
// With LUMO_SCREEN_PNG_DIR=<dir> it also draws the screen to <dir>/<name>.png
// (720x400, the loaded font), for people to look at.
#include <source_location>
#include <string>
#include <string_view>

#include "platform/display.h"

namespace lumo::test {

bool expect_screen(const Display& display, std::string_view name,
                   std::source_location where = std::source_location::current());

// The rows in which two dumps differ, readable: "glyph row 3", "attr row 3"
// or "cursor", with the expected and the actual line.
std::string dump_diff(std::string_view expected, std::string_view actual);

// Glyph rows from..to of the display, one line each, trailing blanks removed.
std::string screen_rows(const Display& display, int from, int to);

}  // namespace lumo::test
