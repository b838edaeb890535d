/*
 * Reads rows of the display cell by cell, with columns counted from 1, to give their text and to
 * tell a highlight bar from other colour.
 */
#include "platform/screen_lines.h"

namespace lumo {
namespace {

// Leaves out the top attribute bit: 0x1F gives 1, 0x8F gives 0.
int background(const Cell& cell) { return (cell.attr >> 4) & 7; }

bool blank(std::uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; }

}  // namespace

std::string screen_line(const Display& display, int row) {
  int last = Display::kCols;
  while (last > 0 && blank(display.at(row, last).ch)) --last;
  return last == 0 ? std::string() : display.row_text(row, 1, last);
}

bool row_has_bar(const Display& display, int row) {
  int col = 1;
  for (; col <= Display::kCols && background(display.at(row, col)) == 0; ++col) {
    if (!blank(display.at(row, col).ch)) return false;
  }
  int letters = 0;
  for (; col <= Display::kCols && background(display.at(row, col)) != 0; ++col) {
    if (!blank(display.at(row, col).ch)) ++letters;
  }
  if (col > Display::kCols) return false;  // colour up to the row's end: a band
  // A second coloured run, or text after the bar, rules the row out.
  for (; col <= Display::kCols; ++col) {
    if (background(display.at(row, col)) != 0 || !blank(display.at(row, col).ch)) return false;
  }
  return letters >= 2;
}

}  // namespace lumo
