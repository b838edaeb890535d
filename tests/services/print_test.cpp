// The print rules: where text goes, line breaks, the resting column 81,
// scrolling inside the text window or from row 25, tabs and control bytes.
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/screen.h"
#include "tests/harness/session.h"

namespace lumo {
namespace {

using test::Session;

class PrintTest : public ::testing::Test {
 protected:
  std::string row(int r) {
    std::string text = test::screen_rows(s.display(), r, r);
    text.pop_back();  // the line end
    return text;
  }
  Cell cell(int r, int c) { return s.display().at(r, c); }
  void expect_cursor(int r, int c) {
    EXPECT_EQ(rt.cursor_row(), r);
    EXPECT_EQ(rt.cursor_column(), c);
  }

  Session s;
  Runtime& rt = s.runtime;
};

TEST_F(PrintTest, StartsWhereThePreviousProgramLeftTheCursor) {
  struct Case {
    int hardware_row, hardware_col, row, col;
  };
  constexpr Case kCases[] = {{1, 1, 1, 1}, {12, 40, 12, 40}, {24, 80, 24, 80}, {25, 7, 24, 7}};
  for (const Case& c : kCases) {
    s.display().set_hardware_cursor(c.hardware_row, c.hardware_col);
    Runtime fresh(s.machine);
    EXPECT_EQ(fresh.cursor_row(), c.row);
    EXPECT_EQ(fresh.cursor_column(), c.col);
    EXPECT_EQ(fresh.window_top(), 1);
    EXPECT_EQ(fresh.window_bottom(), 24);
    EXPECT_EQ(fresh.attribute(), 0x07);
    EXPECT_EQ(s.display().cursor_row(), c.row);
  }
}

TEST_F(PrintTest, AttributeFromColours) {
  struct Case {
    int fg, bg;
    std::uint8_t attr;
  };
  constexpr Case kCases[] = {{7, 0, 0x07}, {14, 1, 0x1E}, {15, 7, 0x7F},
                             {20, 9, 0x94},  // blinking red on blue: bg 9 is 1
                             {31, 15, 0xFF}, {0, 8, 0x00}, {16, 0, 0x80}};
  for (const auto& c : kCases) {
    rt.set_colour(c.fg, c.bg);
    EXPECT_EQ(rt.attribute(), c.attr) << c.fg << " on " << c.bg;
  }
  rt.set_colour(std::nullopt, 2);  // a missing one is kept
  EXPECT_EQ(rt.attribute(), 0xA0);
  rt.set_colour(3);
  EXPECT_EQ(rt.attribute(), 0x23);
  rt.print_text("x");
  EXPECT_EQ(cell(1, 1), (Cell{'x', 0x23}));
}

TEST_F(PrintTest, EightyCharactersRestInColumn81UntilTheNextCharacter) {
  rt.print_text(std::string(80, 'a'));
  expect_cursor(1, 81);
  EXPECT_EQ(s.display().cursor_col(), 80);  // the hardware cursor stays on the screen
  EXPECT_EQ(row(2), "");
  rt.print_text("b");
  EXPECT_EQ(row(2), "b");
  expect_cursor(2, 2);
}

TEST_F(PrintTest, PrintLineOfAFullRowBreaksOnce) {
  rt.print_line(std::string(80, 'a'));
  expect_cursor(2, 1);
  rt.print_line("b");
  EXPECT_EQ(row(2), "b");
}

TEST_F(PrintTest, LongStringWrapsAtColumn80) {
  rt.print_text(std::string(100, 'x'));
  EXPECT_EQ(row(1), std::string(80, 'x'));
  EXPECT_EQ(row(2), std::string(20, 'x'));
  expect_cursor(2, 21);
}

TEST_F(PrintTest, StringThatDoesNotFitStartsOnANewLine) {
  struct Case {
    int column;
    int length;
    bool breaks_first;
  };
  constexpr Case kCases[] = {
      {71, 10, false},  // exactly fits: 81 - 71 = 10
      {72, 10, true},  {2, 80, true},
      {1, 100, false},  // column 1: no break, the string wraps
      {80, 1, false},  {80, 2, true},
  };
  for (const Case& c : kCases) {
    rt.clear_window();
    rt.set_cursor(5, c.column);
    rt.print_text(std::string(c.length, 'x'));
    const int first_row = c.breaks_first ? 6 : 5;
    EXPECT_EQ(cell(first_row, c.breaks_first ? 1 : c.column).ch, 'x')
        << "column " << c.column << " length " << c.length;
    EXPECT_EQ(cell(5, c.column).ch, c.breaks_first ? ' ' : 'x');
  }
}

TEST_F(PrintTest, FromTheRestingColumn) {
  rt.print_text(std::string(80, 'a'));
  rt.print_text("");  // nothing to print: no new line
  expect_cursor(1, 81);
  rt.print_text("bc");  // does not fit: new line first
  EXPECT_EQ(row(2), "bc");
}

TEST_F(PrintTest, ScrollsInsideTheWindow) {
  s.display().put(4, 1, 'A', 0x07);
  s.display().put(8, 1, 'B', 0x07);
  rt.set_text_window(5, 7);
  rt.set_colour(15, 1);
  for (const char* line : {"one", "two", "three", "four"}) rt.print_line(line);
  EXPECT_EQ(row(4), "A");
  EXPECT_EQ(row(5), "three");
  EXPECT_EQ(row(6), "four");
  EXPECT_EQ(row(7), "");
  EXPECT_EQ(row(8), "B");
  EXPECT_EQ(cell(7, 80).attr, 0x1F);  // the freed row blank in the current colours
  expect_cursor(7, 1);
}

TEST_F(PrintTest, NewLineOnRow25ScrollsTheWindowAbove) {
  rt.set_text_window(3, 10);
  rt.print_text("top");
  rt.set_cursor(25, 1);
  rt.print_line("bottom");
  EXPECT_EQ(row(25), "bottom");  // row 25 keeps what was printed
  EXPECT_EQ(row(3), "");         // the window scrolled up one row
  expect_cursor(10, 1);
  rt.set_text_window(1, 25);
  rt.clear_window();
  rt.set_cursor(25, 1);
  rt.print_line("last");
  EXPECT_EQ(row(24), "last");  // window down to 25: it scrolls itself
  expect_cursor(25, 1);
}

TEST_F(PrintTest, TabGoesToTheNextStopWithBlanks) {
  struct Case {
    int from, to;
  };
  constexpr Case kCases[] = {{1, 9}, {8, 9}, {9, 17}, {10, 17}, {72, 73}, {73, 81}, {80, 81}};
  rt.set_colour(7, 4);
  for (const Case& c : kCases) {
    s.display().clear_rows(1, 1, 0x07);
    rt.set_cursor(1, c.from);
    rt.print_text("\t");
    EXPECT_EQ(rt.cursor_column(), c.to) << "from " << c.from;
    EXPECT_EQ(cell(1, c.from).attr, 0x47);
    EXPECT_EQ(cell(1, std::min(c.to, 80) - 1 + (c.to == 81 ? 1 : 0)).attr, 0x47);
  }
  rt.set_cursor(1, 75);
  rt.print_text("\t");
  rt.print_text("\t");  // from the resting column: a new line, then the first stop
  expect_cursor(2, 9);
}

TEST_F(PrintTest, ControlBytes) {
  rt.set_text_window(5, 10);
  rt.set_colour(7, 1);
  rt.set_cursor(7, 10);
  rt.print_text("\a");
  EXPECT_EQ(s.host.beeps(), 1);
  expect_cursor(7, 10);
  EXPECT_EQ(cell(7, 10).ch, ' ');

  rt.print_text("a\rb\nc\r\nd");  // 10 and 13 each start a new line
  EXPECT_EQ(row(6), std::string(9, ' ') + "a");  // scrolled up once
  EXPECT_EQ(row(7), "b");
  EXPECT_EQ(row(8), "c");
  EXPECT_EQ(row(9), "");  // the CR LF took two lines
  EXPECT_EQ(row(10), "d");
  EXPECT_EQ(row(11), "");

  rt.print_text("\v");  // 11: home, nothing cleared
  expect_cursor(5, 1);
  EXPECT_EQ(cell(10, 1).ch, 'd');

  // One byte per print: a longer string of them would not fit at column 80.
  struct Move {
    const char* byte;
    int row, column;
  };
  constexpr Move kMoves[] = {
      {"\x1C", 8, 41}, {"\x1C", 8, 42},                  // right
      {"\x1D", 8, 41},                                   // left
      {"\x1E", 7, 41},                                   // up
      {"\x1F", 8, 41}, {"\x1F", 9, 41}, {"\x1F", 10, 41}, {"\x1F", 10, 41},  // down to the bottom
  };
  rt.set_cursor(8, 40);
  for (const Move& move : kMoves) {
    rt.print_text(move.byte);
    expect_cursor(move.row, move.column);
  }
  EXPECT_EQ(cell(8, 1).ch, 'c');  // moving down scrolls nothing
  rt.set_cursor(5, 1);
  rt.print_text("\x1E");  // not above the top
  rt.print_text("\x1D");  // not left of column 1
  expect_cursor(5, 1);
  rt.set_cursor(5, 80);
  rt.print_text("\x1C");  // right from column 80 rests in column 81
  expect_cursor(5, 81);
  rt.set_cursor(5, 80);
  rt.print_text("\x1C\x1D");  // two bytes do not fit at column 80: a new line first
  expect_cursor(6, 1);

  s.display().put(4, 1, 'A', 0x07);
  s.display().put(11, 1, 'B', 0x07);
  rt.set_colour(7, 2);
  rt.print_text("\f");  // 12: clears the window in the current colours, home
  expect_cursor(5, 1);
  EXPECT_EQ(row(10), "");
  EXPECT_EQ(cell(10, 1).attr, 0x27);
  EXPECT_EQ(row(4), "A");
  EXPECT_EQ(row(11), "B");
}

TEST_F(PrintTest, OtherBytesBelow32ShowTheirGlyphs) {
  std::string bytes;
  for (int b = 0; b < 32; ++b) {
    if (b == 7 || (b >= 9 && b <= 13) || b >= 28) continue;
    bytes += static_cast<char>(b);
  }
  rt.print_text(bytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_EQ(cell(1, static_cast<int>(i) + 1).ch, static_cast<std::uint8_t>(bytes[i]));
  }
  EXPECT_EQ(s.display().row_text(1, 1, 3), " ☺☻");
  expect_cursor(1, static_cast<int>(bytes.size()) + 1);
}

TEST_F(PrintTest, HardwareCursorFollowsEveryOperation) {
  rt.set_cursor(10, 20);
  EXPECT_EQ(s.display().cursor_row(), 10);
  EXPECT_EQ(s.display().cursor_col(), 20);
  rt.print_text("abc");
  EXPECT_EQ(s.display().cursor_col(), 23);
  rt.print_line("");
  EXPECT_EQ(s.display().cursor_row(), 11);
  rt.set_text_window(3, 5);
  EXPECT_EQ(s.display().cursor_row(), 3);
  rt.set_cursor(4, 9);
  rt.clear_window();
  EXPECT_EQ(s.display().cursor_row(), 3);
  EXPECT_EQ(s.display().cursor_col(), 1);
}

}  // namespace
}  // namespace lumo
