#include "platform/display.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp437.h"

namespace lumo {

Display::Display() { mode_reset(); }

void Display::put(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  Cell& cell = at(row, col);
  cell.ch = ch;
  cell.attr = attr;
  note_written(row, col);
  ++generation_;
}

void Display::put_char(int row, int col, std::uint8_t ch) {
  at(row, col).ch = ch;
  note_written(row, col);
  ++generation_;
}

void Display::put_run(int row, int col, std::string_view bytes, std::uint8_t attr) {
  const std::size_t count = std::min(bytes.size(), static_cast<std::size_t>(kCols - col + 1));
  Cell* cell = &at(row, col);
  for (std::size_t i = 0; i < count; ++i) cell[i] = Cell{static_cast<std::uint8_t>(bytes[i]), attr};
  if (count > 0) note_written(row, col + static_cast<int>(count) - 1);
  ++generation_;
}

void Display::note_written(int row, int last_col) {
  int& extent = written_extent_[static_cast<std::size_t>(row - 1)];
  extent = std::max(extent, last_col);
}

void Display::scroll_up(int top, int bottom, std::uint8_t fill_attr) {
  if (top < 1 || bottom > kRows || top > bottom) return;
  std::copy(cells_.begin() + index(top + 1, 1), cells_.begin() + index(bottom, 1) + kCols,
            cells_.begin() + index(top, 1));
  std::fill(cells_.begin() + index(bottom, 1), cells_.begin() + index(bottom, 1) + kCols,
            Cell{' ', fill_attr});
  std::copy(written_extent_.begin() + top, written_extent_.begin() + bottom, written_extent_.begin() + top - 1);
  written_extent_[static_cast<std::size_t>(bottom - 1)] = 0;
  scroll_log_[scrolls_ % kScrollLog] = Scroll{top, bottom, fill_attr};
  ++scrolls_;
  ++generation_;
}

void Display::clear_rows(int top, int bottom, std::uint8_t attr) {
  top = std::max(top, 1);
  bottom = std::min(bottom, kRows);
  if (top > bottom) return;
  std::fill(cells_.begin() + index(top, 1), cells_.begin() + index(bottom, 1) + kCols,
            Cell{' ', attr});
  std::fill(written_extent_.begin() + top - 1, written_extent_.begin() + bottom, 0);
  ++generation_;
}

void Display::set_hardware_cursor(int row, int col) {
  cursor_row_ = std::clamp(row, 1, kRows);
  cursor_col_ = std::clamp(col, 1, kCols);
  ++generation_;
}

void Display::load_font(std::string name, std::vector<std::uint8_t> glyphs) {
  font_name_ = std::move(name);
  font_glyphs_ = std::move(glyphs);
  ++generation_;
}

void Display::mode_reset() {
  cells_.fill(Cell{' ', 0x07});
  written_extent_.fill(0);
  cursor_row_ = 1;
  cursor_col_ = 1;
  font_name_.clear();
  font_glyphs_.clear();
  blink_enabled_ = true;
  ++generation_;
}

std::string Display::row_text(int row, int from, int to) const {
  std::string out;
  for (int col = from; col <= to; ++col) {
    const std::uint8_t ch = at(row, col).ch;
    append_utf8(out, ch == 0 ? U' ' : cp437_to_unicode(ch));
  }
  return out;
}

std::string Display::text() const {
  std::string out;
  for (int row = 1; row <= kRows; ++row) {
    out += row_text(row);
    out += '\n';
  }
  return out;
}

std::string Display::dump() const {
  std::string out = text();
  out += "--\n";
  char hex[3];
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      std::snprintf(hex, sizeof hex, "%02x", at(row, col).attr);
      out += hex;
    }
    out += '\n';
  }
  out += "cursor " + std::to_string(cursor_row_) + " " + std::to_string(cursor_col_) + "\n";
  return out;
}

}  // namespace lumo
