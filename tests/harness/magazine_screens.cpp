/*
 * Compares what a text screen shows with the items of the magazine's list and article files. Both
 * kinds of file go through the program's item reader and are turned from code page 437 into UTF-8,
 * the form the screen's glyphs are compared in. Reading throws when a file cannot be opened or a
 * list is too short, while the screen checks answer false at the first mismatch.
 */
#include "tests/harness/magazine_screens.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/cp437.h"
#include "services/item_reader.h"

namespace lumo::test {
namespace {

constexpr int kFirstMenuRow = 8;
constexpr int kNoteRow = 19;
constexpr int kBarBackground = 4;
constexpr int kFirstPageRow = 7;
constexpr int kItemsPerPage = 10;
constexpr int kFontNameRow = 7;
constexpr int kFontNameColour = 11;

std::vector<std::string> read_items(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  std::vector<std::string> items;
  std::size_t next = 0;
  while (auto item = read_next_item(bytes, next)) items.push_back(cp437_string_to_utf8(*item));
  return items;
}

// A row's text without its leading and trailing blanks.
std::string trimmed_row(const TermScreen& screen, int row) {
  const std::string text = screen.row_text(row);
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

int first_column(const TermScreen& screen, int row) {
  for (int col = 1; col <= TermScreen::kCols; ++col) {
    if (screen.at(row, col).glyph != " ") return col;
  }
  return 0;
}

// The column (from 1) where the row shows `text`, or 0.
int find_in_row(const TermScreen& screen, int row, std::string_view text) {
  // Glyphs are UTF-8 and may take several bytes, so cells are joined until the text's byte length
  // is reached.
  for (int col = 1; col <= TermScreen::kCols; ++col) {
    std::string shown;
    for (int c = col; c <= TermScreen::kCols && shown.size() < text.size(); ++c) shown += screen.at(row, c).glyph;
    if (shown == text) return col;
  }
  return 0;
}

}  // namespace

// Items 0 to 7 are the entries and 8 to 15 their notes, so entry 2 has item 10 as its note;
// further items are ignored.
MenuText read_menu(const std::filesystem::path& list_file) {
  const std::vector<std::string> items = read_items(list_file);
  if (items.size() < 16) throw std::runtime_error("fewer than 16 items in " + list_file.string());
  MenuText menu;
  for (std::size_t k = 0; k < 8; ++k) {
    menu.entries[k] = items[k];
    menu.notes[k] = items[k + 8];
  }
  return menu;
}

std::vector<std::string> read_article(const std::filesystem::path& article_file) {
  return read_items(article_file);
}

// bar_row must be a screen row from 8 to 15, as it also picks the note: row 10 needs notes[2] in
// row 19. The bar's background must be on that row and on no other menu row.
bool shows_menu(const TermScreen& screen, const MenuText& menu, int bar_row) {
  for (int k = 0; k < 8; ++k) {
    const int row = kFirstMenuRow + k;
    if (trimmed_row(screen, row) != menu.entries[static_cast<std::size_t>(k)]) return false;
    const int col = first_column(screen, row);
    if ((screen.at(row, col).bg == kBarBackground) != (row == bar_row)) return false;
  }
  return trimmed_row(screen, kNoteRow) == menu.notes[static_cast<std::size_t>(bar_row - kFirstMenuRow)];
}

bool shows_page(const TermScreen& screen, const std::vector<std::string>& items, std::size_t first) {
  for (int k = 0; k < kItemsPerPage; ++k) {
    // With first 20 and 25 items, rows 7 to 11 must show items 20 to 24 and rows 12 to 16 must be
    // blank.
    const std::size_t item = first + static_cast<std::size_t>(k);
    std::string wanted = item < items.size() ? items[item] : std::string();
    while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
    if (screen.row_text(kFirstPageRow + k) != wanted) return false;
  }
  return true;
}

bool shows_font_chooser(const TermScreen& screen, std::string_view font_name) {
  const int col = find_in_row(screen, kFontNameRow, font_name);
  return col > 0 && screen.at(kFontNameRow, col).fg == kFontNameColour;
}

}  // namespace lumo::test
