// Console output without the driver: DOS's console write (tab expansion by
// its own column count) over the BIOS teletype (the cell keeps its
// attribute; a scroll fills the new row with the attribute at the cursor).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless_host.h"
#include "platform/machine.h"

namespace lumo {
namespace {

// Rows and columns count from 1. The list names only the cells worth checking, not the whole row.
struct TeletypeCase {
  const char* name;
  std::string input;
  int cursor_row;
  int cursor_col;
  std::vector<std::pair<int, std::uint8_t>> row1;  // column, byte
};

// The tab cases show the two counts drifting apart. In "ESC[1m" followed by a tab, the screen uses
// four cells but DOS counts three, so the tab writes five blanks and X lands in column 10. Eighty
// x's already move the cursor to row 2, so the CR and LF after them lead to row 3. The NUL case
// passes its length, as the literal would otherwise end at the NUL.
const TeletypeCase kTeletypeCases[] = {
    {"plain text", "AB", 1, 3, {{1, 'A'}, {2, 'B'}}},
    {"escape shows as its glyph", "\x1b[1mx", 1, 6, {{1, 0x1b}, {2, '['}, {5, 'x'}}},
    {"tab to the next multiple of 8", "ab\tc", 1, 10, {{3, ' '}, {9, 'c'}}},
    {"tab counts escape parameters, not the ESC", "\x1b[1m\tX", 1, 11, {{5, ' '}, {10, 'X'}}},
    {"carriage return resets DOS's column", "abc\rd\te", 1, 10, {{1, 'd'}, {2, ' '}, {9, 'e'}}},
    {"backspace does not erase", "ab\bc", 1, 3, {{1, 'a'}, {2, 'c'}}},
    {"line feed keeps the column", "ab\nc", 2, 4, {{1, 'a'}, {2, 'b'}}},
    {"bell prints nothing", "a\ab", 1, 3, {{1, 'a'}, {2, 'b'}}},
    {"1Ah and NUL are glyphs", std::string("\x1a\0", 2), 1, 3, {{1, 0x1a}, {2, 0x00}}},
    {"wrap is immediate", std::string(80, 'x') + "\r\nY", 3, 2, {{80, 'x'}}},
};

TEST(TeletypeTest, BytesGiveTheirScreens) {
  for (const TeletypeCase& c : kTeletypeCases) {
    SCOPED_TRACE(c.name);
    // A new machine for each case, because cursor and column count carry over between writes.
    HeadlessHost host;
    Machine machine(host, ".");
    machine.console.write(c.input);
    EXPECT_EQ(machine.display.cursor_row(), c.cursor_row);
    EXPECT_EQ(machine.display.cursor_col(), c.cursor_col);
    for (const auto& [col, ch] : c.row1) EXPECT_EQ(machine.display.at(1, col).ch, ch) << col;
  }
}

TEST(TeletypeTest, CellsKeepTheirAttribute) {
  HeadlessHost host;
  Machine machine(host, ".");
  machine.display.at(1, 1).attr = 0x1E;
  machine.console.write("A");
  EXPECT_EQ(machine.display.at(1, 1), (Cell{'A', 0x1E}));
}

TEST(TeletypeTest, ScrollFillsTheNewRowWithTheAttributeAtTheCursor) {
  HeadlessHost host;
  Machine machine(host, ".");
  machine.display.set_hardware_cursor(25, 1);
  machine.display.at(25, 1).attr = 0x4F;
  // The CR comes first, so the scroll happens with the cursor at column 1, on the cell that holds
  // 0x4F; Z moves up to row 24.
  machine.console.write("Z\r\n");
  EXPECT_EQ(machine.display.at(24, 1), (Cell{'Z', 0x4F}));
  EXPECT_EQ(machine.display.at(25, 1), (Cell{' ', 0x4F}));
  EXPECT_EQ(machine.display.at(25, 80), (Cell{' ', 0x4F}));
  EXPECT_EQ(machine.display.cursor_row(), 25);
  EXPECT_EQ(machine.display.cursor_col(), 1);

  // A wrap past row 25 scrolls too.
  machine.display.set_hardware_cursor(25, 80);
  // A fills the last cell and the screen scrolls at once, which lifts A to row 24 before B is
  // written.
  machine.console.write("AB");
  EXPECT_EQ(machine.display.at(24, 80).ch, 'A');
  EXPECT_EQ(machine.display.at(25, 1).ch, 'B');
}

TEST(TeletypeTest, BellBeeps) {
  HeadlessHost host;
  Machine machine(host, ".");
  machine.console.write("\a\a");
  EXPECT_EQ(host.beeps(), 2);
}

}  // namespace
}  // namespace lumo
