#pragma once
// What the magazine's screens show once drawn, read from the issue's own
// files in the data directory, for end-to-end tests to wait for. A screen
// counts as drawn when the last thing its screen draws stands: a menu's
// description row, a page's tenth item.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/tmux.h"

namespace lumo::test {

// A list file: eight entries and their descriptions, as UTF-8.
struct MenuText {
  std::array<std::string, 8> entries;
  std::array<std::string, 8> notes;
};
MenuText read_menu(const std::filesystem::path& list_file);

// An article file's items, as UTF-8.
std::vector<std::string> read_article(const std::filesystem::path& article_file);

// A menu drawn with its bar on `bar_row` (8-15): the entries on rows 8-15,
// the bar's colours on its row only, the row's description on row 19.
bool shows_menu(const TermScreen& screen, const MenuText& menu, int bar_row);

// A page of the pager: the ten items from `first` (0-based) on rows 7-16.
bool shows_page(const TermScreen& screen, const std::vector<std::string>& items, std::size_t first);

// The font chooser over the title screen, the font's name in its colour.
bool shows_font_chooser(const TermScreen& screen, std::string_view font_name);

}  // namespace lumo::test
