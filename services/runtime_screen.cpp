// The text screen: colours, cursor, text window and the print rules. The
// runtime writes cells straight into video memory and keeps the hardware
// cursor where its own cursor is.
#include <algorithm>
#include <string>

#include "services/runtime.h"

namespace lumo {
namespace {

constexpr int kLastColumn = Display::kCols;
constexpr int kRestingColumn = kLastColumn + 1;  // after column 80, until the next character
constexpr int kBottomRow = Display::kRows;
constexpr int kTabWidth = 8;

std::string place(const char* operation, std::optional<int> a, std::optional<int> b) {
  auto text = [](std::optional<int> v) { return v ? std::to_string(*v) : std::string("-"); };
  return std::string(operation) + " " + text(a) + ", " + text(b);
}

}  // namespace

Runtime::Runtime(Machine& machine) : machine_(machine) {
  // The cursor is where the previous program left it; a cursor on the last
  // row counts as being on the row above.
  row_ = std::min(machine_.display.cursor_row(), kBottomRow - 1);
  column_ = machine_.display.cursor_col();
  sync_cursor();
}

std::uint8_t Runtime::attribute() const {
  const int blink = foreground_ >= 16 ? 0x80 : 0;
  return static_cast<std::uint8_t>((background_ % 8) * 16 + foreground_ % 16 + blink);
}

void Runtime::set_colour(std::optional<int> foreground, std::optional<int> background) {
  step();
  if ((foreground && (*foreground < 0 || *foreground > 31)) ||
      (background && (*background < 0 || *background > 15))) {
    fail(failure_text::kIllegalCall, place("set_colour", foreground, background));
  }
  if (foreground) foreground_ = *foreground;
  if (background) background_ = *background;
}

void Runtime::set_cursor(std::optional<int> row, std::optional<int> column) {
  step();
  const bool row_ok = !row || (*row >= window_top_ && *row <= window_bottom_) || *row == kBottomRow;
  const bool column_ok = !column || (*column >= 1 && *column <= kLastColumn);
  if (!row_ok || !column_ok) fail(failure_text::kIllegalCall, place("set_cursor", row, column));
  if (row) row_ = *row;
  if (column) column_ = *column;
  sync_cursor();
}

void Runtime::set_text_window(int top, int bottom) {
  step();
  if (top < 1 || bottom > kBottomRow || top > bottom) {
    fail(failure_text::kIllegalCall, place("set_text_window", top, bottom));
  }
  window_top_ = top;
  window_bottom_ = bottom;
  row_ = top;
  column_ = 1;
  sync_cursor();
}

void Runtime::clear_window() {
  step();
  machine_.display.clear_rows(window_top_, window_bottom_, attribute());
  row_ = window_top_;
  column_ = 1;
  sync_cursor();
}

void Runtime::print_text(std::string_view text) {
  step();
  // A string that does not fit in the rest of the row starts on a new one,
  // unless the row is still empty.
  if (static_cast<int>(text.size()) > kRestingColumn - column_ && column_ > 1) new_line();
  for (const char ch : text) put_byte(static_cast<std::uint8_t>(ch));
  sync_cursor();
}

void Runtime::print_line(std::string_view text) {
  print_text(text);
  new_line();
  sync_cursor();
}

void Runtime::put_byte(std::uint8_t byte) {
  switch (byte) {
    case 7: machine_.host.beep(); return;
    case 9: tab(); return;
    case 10:
    case 13: new_line(); return;
    case 11:
      row_ = window_top_;
      column_ = 1;
      return;
    case 12:
      machine_.display.clear_rows(window_top_, window_bottom_, attribute());
      row_ = window_top_;
      column_ = 1;
      return;
    case 28: column_ = std::min(column_ + 1, kRestingColumn); return;
    case 29: column_ = std::max(std::min(column_, kLastColumn) - 1, 1); return;
    case 30:
      if (row_ > window_top_) --row_;
      return;
    case 31:
      if (row_ < window_bottom_) ++row_;
      return;
    default: break;
  }
  if (column_ == kRestingColumn) new_line();
  machine_.display.put(row_, column_, byte, attribute());
  ++column_;
}

void Runtime::tab() {
  // Blanks up to the next stop 8k+1, as BASIC's screen output does; from
  // the resting column the tab starts the new line's first stop.
  if (column_ == kRestingColumn) new_line();
  const int stop = ((column_ - 1) / kTabWidth + 1) * kTabWidth + 1;
  while (column_ < stop && column_ <= kLastColumn) {
    machine_.display.put(row_, column_, ' ', attribute());
    ++column_;
  }
}

void Runtime::new_line() {
  column_ = 1;
  if (row_ == window_bottom_ || row_ >= kBottomRow) {
    machine_.display.scroll_up(window_top_, window_bottom_, attribute());
    row_ = window_bottom_;
  } else {
    ++row_;
  }
}

void Runtime::sync_cursor() {
  machine_.display.set_hardware_cursor(row_, std::min(column_, kLastColumn));
}

}  // namespace lumo
