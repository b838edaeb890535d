// The resident ANSI driver: each case types bytes on a fresh screen (after
// "mode co80", cursor home) and checks cells and the cursor. The behaviours
// follow ANSI.SYS as recorded in docs/dos.md.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ansi_driver.h"
#include "platform/headless_host.h"
#include "platform/machine.h"
#include "tests/harness/paths.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

// Rows and columns count from 1. The attribute byte has the foreground in bits 0-3, the background
// in bits 4-6 and blink in bit 7, so 0x17 is light grey on blue.
struct CellCheck {
  int row = 1;
  int col = 1;
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
};

// One input and the screen it must leave: the cursor after the last byte, and only those cells
// that are worth a look. The input is a std::string because it may hold NUL bytes, which need an
// explicit length.
struct DriverCase {
  const char* name;
  std::string input;
  int cursor_row;
  int cursor_col;
  std::vector<CellCheck> cells;
};

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// Some numbers traced. Bold, blink and reverse: reverse turns 0x07 into 0x70, bold adds 0x08 and
// blink 0x80, which makes 0xF8. A count of 300 is 300 - 256 = 44, so the cursor goes from column 1
// to 45. The twenty nines are one less than a multiple of 256, hence 255, and the move down stops
// at row 25. In the wrap case the 80th character already takes the cursor to row 2, so CR LF leads
// to row 3 and row 2 stays blank.
const DriverCase kCases[] = {
    {"plain text", "AB", 1, 3, {{1, 1, 'A', 0x07}, {1, 2, 'B', 0x07}}},
    {"wrap is immediate: 80 characters then CR LF leave an empty row",
     repeat('x', 80) + "\r\nY", 3, 2, {{1, 80, 'x', 0x07}, {2, 1, ' ', 0x07}, {3, 1, 'Y', 0x07}}},
    {"line feed keeps the column", "AB\nC", 2, 4, {{2, 3, 'C', 0x07}}},
    {"line feed on row 25 scrolls, the new row blank in the current attribute",
     "\x1b[25;1HZ\x1b[44m\n", 25, 2, {{24, 1, 'Z', 0x07}, {25, 1, ' ', 0x17}, {25, 80, ' ', 0x17}}},
    {"wrap on row 25 scrolls", "\x1b[25;80HAB", 25, 2, {{24, 80, 'A', 0x07}, {25, 1, 'B', 0x07}}},
    {"backspace moves left without erasing and stops at column 1", "\b\bAB\bC", 1, 3,
     {{1, 1, 'A', 0x07}, {1, 2, 'C', 0x07}}},
    {"carriage return", "ABC\rx", 1, 2, {{1, 1, 'x', 0x07}, {1, 2, 'B', 0x07}}},
    {"NUL, 1Ah and 7Fh are glyphs", std::string("\0\x1a\x7f", 3), 1, 4,
     {{1, 1, 0x00, 0x07}, {1, 2, 0x1a, 0x07}, {1, 3, 0x7f, 0x07}}},
    {"position", "\x1b[5;10Hx", 5, 11, {{5, 10, 'x', 0x07}}},
    {"position f", "\x1b[7;3fx", 7, 4, {{7, 3, 'x', 0x07}}},
    {"position without parameters is home", "abc\x1b[Hx", 1, 2, {{1, 1, 'x', 0x07}}},
    {"position 0;0 counts as 1;1", "\x1b[3;3H\x1b[0;0Hx", 1, 2, {{1, 1, 'x', 0x07}}},
    {"position only a column", "\x1b[;5Hx", 1, 6, {{1, 5, 'x', 0x07}}},
    {"column over 80 becomes 80", "\x1b[3;200H", 3, 80, {}},
    {"row over 25 ignores the command", "\x1b[4;4H\x1b[26;1H", 4, 4, {}},
    {"up stops at row 1", "\x1b[3;5H\x1b[10A", 1, 5, {}},
    {"down stops at row 25", "\x1b[99B", 25, 1, {}},
    {"right stops at column 80", "\x1b[200C", 1, 80, {}},
    {"left stops at column 1", "abc\x1b[9D", 1, 1, {}},
    {"move without count is 1", "\x1b[5;5H\x1b[A\x1b[C", 4, 6, {}},
    {"parameters are kept in one byte: 300 is 44", "\x1b[300C", 1, 45, {}},
    {"parameters are kept in one byte: 256 is 0, so 1", "\x1b[256C", 1, 2, {}},
    {"a huge parameter does no harm (mod 256 it is 255)", "\x1b[99999999999999999999B", 25, 1, {}},
    {"erase screen in the current attribute, cursor home", "abc\x1b[5;5H\x1b[44m\x1b[2J", 1, 1,
     {{1, 1, ' ', 0x17}, {25, 80, ' ', 0x17}, {13, 40, ' ', 0x17}}},
    {"erase to end of line in the current attribute", "abcdef\x1b[1;3H\x1b[41m\x1b[K", 1, 3,
     {{1, 2, 'b', 0x07}, {1, 3, ' ', 0x47}, {1, 80, ' ', 0x47}, {2, 1, ' ', 0x07}}},
    {"bold sets intensity", "\x1b[1mx", 1, 2, {{1, 1, 'x', 0x0F}}},
    {"bold, blink, reverse", "\x1b[1;5;7mx", 1, 2, {{1, 1, 'x', 0xF8}}},
    {"conceal keeps intensity and blink", "\x1b[1;34;43m\x1b[8mx", 1, 2, {{1, 1, 'x', 0x08}}},
    {"0 and an empty list reset", "\x1b[1;31mA\x1b[mB\x1b[1;32m\x1b[0mC", 1, 4,
     {{1, 1, 'A', 0x0C}, {1, 2, 'B', 0x07}, {1, 3, 'C', 0x07}}},
    {"colours in ANSI order map to the PC's", "\x1b[31mR\x1b[32mG\x1b[33mY\x1b[34mB\x1b[36mC\x1b[45mM",
     1, 7,
     {{1, 1, 'R', 0x04}, {1, 2, 'G', 0x02}, {1, 3, 'Y', 0x06}, {1, 4, 'B', 0x01}, {1, 5, 'C', 0x03},
      {1, 6, 'M', 0x53}}},
    {"underline gives blue", "\x1b[33;4mx", 1, 2, {{1, 1, 'x', 0x01}}},
    {"only 0 clears intensity", "\x1b[1m\x1b[22;37mx", 1, 2, {{1, 1, 'x', 0x0F}}},
    {"save and restore the cursor", "\x1b[5;5Hx\x1b[s\x1b[10;10Hz\x1b[uy", 5, 7,
     {{5, 6, 'y', 0x07}, {10, 10, 'z', 0x07}}},
    {"wrap off: column 80 is overwritten", "\x1b[=7l" + repeat('a', 79) + "BC", 1, 80,
     {{1, 79, 'a', 0x07}, {1, 80, 'C', 0x07}, {2, 1, ' ', 0x07}}},
    {"wrap off with ?", "\x1b[?7l" + repeat('a', 85), 1, 80, {{2, 1, ' ', 0x07}}},
    {"wrap back on", "\x1b[7l\x1b[7h" + repeat('a', 81), 2, 2, {{2, 1, 'a', 0x07}}},
    {"= and ? are ignored where they stand", "\x1b[=1;=3?Hx", 1, 4, {{1, 3, 'x', 0x07}}},
    {"a mode number that is none is ignored", "abc\x1b[?33h", 1, 4, {{1, 1, 'a', 0x07}}},
    {"a video mode set clears the screen; the attribute stays", "\x1b[44mabc\x1b[=3hx", 1, 2,
     {{1, 1, 'x', 0x17}, {1, 2, ' ', 0x07}}},
    {"a final byte that is no command is shown", "\x1b[255;0;0tx", 1, 3,
     {{1, 1, 't', 0x07}, {1, 2, 'x', 0x07}}},
    {"ESC before anything but [ is dropped", "\x1b" "Xa", 1, 3, {{1, 1, 'X', 0x07}, {1, 2, 'a', 0x07}}},
    {"a control byte inside a sequence acts", "abc\x1b[\r2Cx", 1, 4, {{1, 3, 'x', 0x07}}},
    {"an unfinished sequence is dropped at the next ESC", "\x1b[12;\x1b[31mx", 1, 2,
     {{1, 1, 'x', 0x04}}},
    {"more parameters than the driver keeps", "\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;1mx", 1, 2,
     {{1, 1, 'x', 0x07}}},
    {"key reassignment is consumed, never acted on", "\x1b[0;59;\"DEL *.*\";13px", 1, 2,
     {{1, 1, 'x', 0x07}, {1, 2, ' ', 0x07}}},
    {"status report is consumed", "\x1b[6nx", 1, 2, {{1, 1, 'x', 0x07}}},
};

// Art with tabs: DOS expands each into blanks before the driver sees it, to
// the next multiple of 8 of its own count of printable bytes written (the
// bytes of escape sequences counted, the ESC not; CR starts it afresh). The
// blanks take the driver's attribute.
const DriverCase kTabCases[] = {
    {"tab at the start of a line", "\tX", 1, 10, {{1, 1, ' ', 0x07}, {1, 8, ' ', 0x07}, {1, 9, 'X', 0x07}}},
    {"tab after an SGR: its six bytes count",
     "\x1b[1;31m\tX",
     1,
     4,
     {{1, 1, ' ', 0x0C}, {1, 2, ' ', 0x0C}, {1, 3, 'X', 0x0C}}},
    {"tabs after two SGRs",
     "\x1b[0m\x1b[1;34m\tA\tB",
     1,
     17,
     {{1, 7, ' ', 0x09}, {1, 8, 'A', 0x09}, {1, 15, ' ', 0x09}, {1, 16, 'B', 0x09}}},
    {"tab after a cursor move counts the move, not the cursor",
     "\x1b[5;20H\tX",
     5,
     23,
     {{5, 20, ' ', 0x07}, {5, 21, ' ', 0x07}, {5, 22, 'X', 0x07}}},
    {"tab after a line end: CR starts the count afresh",
     "abcdefghij\r\n\tX",
     2,
     10,
     {{2, 8, ' ', 0x07}, {2, 9, 'X', 0x07}}},
    {"tab after a backspace: BS takes one off the count", "abc\b\tX", 1, 10, {{1, 3, ' ', 0x07}, {1, 9, 'X', 0x07}}},
    {"backspaces at a line's start keep the count at 0",
     "ab\r\nx\b\b\tY",
     2,
     10,
     {{2, 1, ' ', 0x07}, {2, 8, ' ', 0x07}, {2, 9, 'Y', 0x07}}},
    {"tab after a colour at a line's start",
     "\x1b[44m\tX\r\n\x1b[0m\tY",
     2,
     7,
     {{1, 1, ' ', 0x17}, {1, 4, ' ', 0x17}, {1, 5, 'X', 0x17}, {2, 5, ' ', 0x07}, {2, 6, 'Y', 0x07}}},
};

// Every case gets its own host and machine, so no colour, wrap mode or saved cursor leaks into the
// next one. The checks are EXPECTs, so one run shows all the cells of a case that differ, and the
// trace names the case.
void expect_screen_of(const DriverCase& c) {
  SCOPED_TRACE(c.name);
  HeadlessHost host;
  Machine machine(host, ".");
  // Without the driver the console shows an ESC as a glyph instead of starting a sequence, so it
  // must be loaded before the write.
  machine.console.load_driver();
  machine.console.write(c.input);
  EXPECT_EQ(machine.display.cursor_row(), c.cursor_row);
  EXPECT_EQ(machine.display.cursor_col(), c.cursor_col);
  for (const CellCheck& check : c.cells) {
    const Cell& cell = machine.display.at(check.row, check.col);
    EXPECT_EQ(cell.ch, check.ch) << "row " << check.row << " column " << check.col;
    EXPECT_EQ(cell.attr, check.attr) << "row " << check.row << " column " << check.col;
  }
  // Nothing a driver sequence does may type into the keyboard.
  EXPECT_FALSE(machine.keyboard.has_key());
}

// The host is declared before the machine, which is built on it: members are initialised in the
// order of declaration and destroyed in reverse. The two table tests leave these members alone,
// since expect_screen_of builds its own pair.
class AnsiDriverTest : public ::testing::Test {
 protected:
  HeadlessHost host_;
  Machine machine_{host_, "."};
};

TEST_F(AnsiDriverTest, SequencesGiveTheirScreens) {
  for (const DriverCase& c : kCases) expect_screen_of(c);
}

// A trace of "tabs after two SGRs": "[0m" counts 3 and "[1;34m" counts 6, so the count is 9 and
// the first tab writes 7 blanks to reach 16. They fill columns 1 to 7 and A lands in column 8. The
// count is now 17, so the next tab writes 7 more blanks, up to 24, and B lands in column 16.
TEST_F(AnsiDriverTest, TabsAreExpandedByDosBeforeTheDriver) {
  for (const DriverCase& c : kTabCases) expect_screen_of(c);
}

// The sequence comes in three writes, so the parser's state must outlast each of them. While the
// driver is unloaded the reset is only shown: its four bytes take columns 2 to 5. That is why x
// lands in column 6, still in the bright red 0x0C set before the unloading.
TEST_F(AnsiDriverTest, SequenceSplitOverWritesAndTheAttributeSurvivesUnloading) {
  machine_.console.load_driver();
  machine_.console.write("\x1b");
  machine_.console.write("[1;3");
  machine_.console.write("1mR");
  EXPECT_EQ(machine_.display.at(1, 1).attr, 0x0C);
  machine_.console.unload_driver();
  machine_.console.write("\x1b[0m");  // the teletype shows it
  EXPECT_EQ(machine_.display.at(1, 2).ch, 0x1b);
  machine_.console.load_driver();
  machine_.console.write("x");
  EXPECT_EQ(machine_.display.at(1, 6).attr, 0x0C);
}

// One bell stands alone and one inside a sequence. Both must sound, neither may take a cell, and
// the second must not break the sequence: bold still takes effect and gives 0x0F.
TEST_F(AnsiDriverTest, BellBeepsAndPrintsNothing) {
  machine_.console.load_driver();
  machine_.console.write("\a\x1b[\a1mx");
  EXPECT_EQ(host_.beeps(), 2);
  EXPECT_EQ(machine_.display.at(1, 1).ch, 'x');
  EXPECT_EQ(machine_.display.at(1, 1).attr, 0x0F);
}

// The driver must take its position from the display and not from a copy of its own. After a at
// (10, 20) the cursor saved is (10, 21); the other writer then moves it to (2, 2), and the restore
// must bring b back to (10, 21).
TEST_F(AnsiDriverTest, SharesTheHardwareCursorWithOtherWriters) {
  machine_.console.load_driver();
  machine_.display.set_hardware_cursor(10, 20);
  machine_.console.write("a");
  EXPECT_EQ(machine_.display.at(10, 20).ch, 'a');
  machine_.console.write("\x1b[s");
  machine_.display.set_hardware_cursor(2, 2);
  machine_.console.write("\x1b[ub");
  EXPECT_EQ(machine_.display.at(10, 21).ch, 'b');
}

// The parser alone: what it hands on for a byte string.
class RecordingSink : public AnsiSink {
 public:
  std::string events;
  void text(std::string_view bytes) override { events += "text(" + std::string(bytes) + ")"; }
  void control(std::uint8_t byte) override { events += "ctl(" + std::to_string(byte) + ")"; }
  void sequence(const AnsiParams& params, std::uint8_t final_byte) override {
    events += "seq(";
    // Parameters are parted by commas and closed by a semicolon before the final byte:
    // "seq(1,22;H)", or "seq(;m)" when there are none.
    for (int i = 0; i < params.count; ++i) events += (i ? "," : "") + std::to_string(params[i]);
    events += ";" + std::string(1, static_cast<char>(final_byte)) + ")";
  }
};

TEST(AnsiParserTest, CutsBytesIntoTextControlsAndSequences) {
  struct ParserCase {
    std::string input;
    std::string events;
  };
  // What the cases fix: a parameter left out before a semicolon is 0, and a quoted string hands on
  // one parameter for each character, so "ab" gives 97,98. A line feed inside a sequence is passed
  // on at once and does not end the number around it, so 1, LF, 2 gives 12. An ESC drops an
  // unfinished sequence without any event.
  const ParserCase cases[] = {
      {"ab\x1b[1;22Hc", "text(ab)seq(1,22;H)text(c)"},
      {"\x1b[;5H", "seq(0,5;H)"},
      {"\x1b[m", "seq(;m)"},
      {"\x1b[\"ab\"p", "seq(97,98;p)"},
      {"\x1b[0;\"ab\";13p", "seq(0,97,98,13;p)"},
      {"x\r\ny", "text(x)ctl(13)ctl(10)text(y)"},
      {"\x1b[1\n2A", "ctl(10)seq(12;A)"},
      {"\x1b\x1b[A", "seq(;A)"},
      {"\x1bq", "text(q)"},
      {"\x1b[\"unclosed\x1b[1mx", "seq(1;m)text(x)"},
  };
  for (const ParserCase& c : cases) {
    SCOPED_TRACE(c.input);
    // A new parser for each case, so that an unfinished sequence cannot reach into the next input.
    AnsiParser parser;
    RecordingSink sink;
    parser.feed(c.input, sink);
    EXPECT_EQ(sink.events, c.events);
  }
}

// The issue's art as type shows it: the bytes before the first 1Ah.
std::vector<std::string> issue_art() {
  std::vector<std::string> art;
  const fs::path folder = test::build_dir() / "issue" / "files";
  std::error_code error;
  // With the error code given, a missing folder yields an empty range instead of an exception; the
  // list is then empty and the caller skips its test.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".ans" && extension != ".cls") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    // Without a 1Ah find() gives npos, and substr then keeps the whole file.
    art.push_back(bytes.substr(0, bytes.find('\x1a')));
  }
  return art;
}

// The parser's events with neighbouring text joined (a cut may split a run
// of text, never anything else), written as RecordingSink writes them; or,
// given the events they should be, compared with those as they come: the
// checks of every cut build no strings.
class JoiningSink : public AnsiSink {
 public:
  JoiningSink() = default;
  // Only a view is kept, so the expected events must outlive the sink.
  explicit JoiningSink(std::string_view expected) : comparing_(true), expected_(expected) {}

  // The bracket is opened by the first piece of a run and closed only when something else comes,
  // so "a" and "b" in two calls still give "text(ab)".
  void text(std::string_view bytes) override {
    if (!in_text_) put("text(");
    put(bytes.data(), bytes.size());
    in_text_ = true;
  }
  void control(std::uint8_t byte) override {
    end_text();
    put("ctl(");
    put_number(byte);
    put(")");
  }
  void sequence(const AnsiParams& params, std::uint8_t final_byte) override {
    end_text();
    put("seq(");
    for (int i = 0; i < params.count; ++i) {
      if (i > 0) put(",");
      put_number(params[i]);
    }
    put(";");
    const char final_char = static_cast<char>(final_byte);
    put(&final_char, 1);
    put(")");
  }
  // Closes a run of text still open, so it belongs after the last feed: text fed later would start
  // a new run.
  const std::string& events() {
    end_text();
    return events_;
  }
  bool as_expected() {
    end_text();
    // The length counts too: events that stop early match as far as they go but leave at_ short of
    // the end.
    return !differs_ && at_ == expected_.size();
  }

 private:
  void end_text() {
    if (in_text_) put(")");
    in_text_ = false;
  }
  // For string literals: N includes the terminating NUL, which must not become part of the events.
  template <std::size_t N>
  void put(const char (&piece)[N]) {
    put(piece, N - 1);
  }
  void put(const char* piece, std::size_t size) {
    if (!comparing_) {
      events_.append(piece, size);
    } else if (!differs_) {
      // While nothing differs at_ never exceeds the expected length, so the subtraction cannot
      // wrap. The size test comes first and keeps memcmp within the expected text. After the first
      // difference at_ no longer matters, since differs_ stops all further comparing.
      differs_ = size > expected_.size() - at_ || std::memcmp(expected_.data() + at_, piece, size) != 0;
      at_ += size;
    }
  }
  void put_number(std::uint8_t value) {
    // Three digits hold any byte. For 205 they are 2, then 20 % 10 = 0, then 5; for 7 both tests
    // fail and only the last digit is written.
    char digits[3];
    std::size_t size = 0;
    if (value >= 100) digits[size++] = static_cast<char>('0' + value / 100);
    if (value >= 10) digits[size++] = static_cast<char>('0' + value / 10 % 10);
    digits[size++] = static_cast<char>('0' + value % 10);
    put(digits, size);
  }

  bool in_text_ = false;
  std::string events_;
  bool comparing_ = false;
  std::string_view expected_;
  std::size_t at_ = 0;
  bool differs_ = false;
};

// The screen after the console was given `input` in writes of the sizes
// `pieces`, with the driver loaded, paced or instant.
std::string console_screen(std::string_view input, const std::vector<std::size_t>& pieces, bool instant) {
  HeadlessHost host;
  Machine machine(host, ".");
  // Pacing is chosen before anything is written, so it holds for all the writes.
  machine.work.set_instant(instant);
  machine.console.load_driver();
  for (const std::size_t size : pieces) {
    machine.console.write(input.substr(0, size));
    // The view shrinks from the front with each write. The sizes must not add up to more than the
    // input, as remove_prefix may not go past the end; bytes they leave over are not written.
    input.remove_prefix(size);
  }
  return machine.display.dump();
}

// The parser given `bytes` in two writes, cut after `cut` bytes.
void feed_cut(std::string_view bytes, std::size_t cut, JoiningSink& sink) {
  // One parser takes both writes, so whatever it was in the middle of at the cut has to carry
  // over. A cut at the full length makes the second write empty, which is how the uncut reference
  // is made.
  AnsiParser parser;
  parser.feed(bytes.substr(0, cut), sink);
  parser.feed(bytes.substr(cut), sink);
}

std::string parse_pieces(std::string_view bytes, std::size_t cut) {
  JoiningSink sink;
  feed_cut(bytes, cut, sink);
  return sink.events();
}

bool parses_as(std::string_view bytes, std::size_t cut, std::string_view events) {
  JoiningSink sink(events);
  feed_cut(bytes, cut, sink);
  return sink.as_expected();
}

TEST(AnsiSplitTest, TheSameEventsAndCellsHoweverTheWritesAreCut) {
  std::vector<std::string> inputs = issue_art();
  // This skips the table cases below as well, not only the art.
  if (inputs.empty()) GTEST_SKIP() << "build/issue/files/ holds no art";
  for (const DriverCase& c : kCases) inputs.emplace_back(c.input);
  for (const DriverCase& c : kTabCases) inputs.emplace_back(c.input);
  for (const std::string& input : inputs) {
    SCOPED_TRACE(testing::PrintToString(input.substr(0, 40)));
    // The parser, cut once at every point.
    const std::string whole_events = parse_pieces(input, input.size());
    // Cuts before the first and after the last byte are left out, since they would only repeat the
    // uncut input.
    for (std::size_t cut = 1; cut < input.size(); ++cut) {
      // Stops at the first cut that differs. The message parses the input again to show the
      // events, which happens only on a failure, so the many passing cuts stay cheap.
      ASSERT_TRUE(parses_as(input, cut, whole_events))
          << "cut after byte " << cut << ": " << parse_pieces(input, cut) << "\n  whole: " << whole_events;
    }
    // The whole console and driver: paced (cut where frames fall), instant
    // (never cut), and one byte a write (cut everywhere at once).
    const std::string instant = console_screen(input, {input.size()}, true);
    EXPECT_EQ(console_screen(input, {input.size()}, false), instant) << "paced";
    // With round brackets the vector holds input.size() elements of 1 each; braces would make it
    // two elements.
    EXPECT_EQ(console_screen(input, std::vector<std::size_t>(input.size(), 1), false), instant) << "byte by byte";
  }
}

// Two writes, cut at every point: the tab expansion's count carries over
// from a write without a tab (the fast path) to one with.
TEST(AnsiSplitTest, TheTabCountCarriesOverFromWriteToWrite) {
  for (const DriverCase& c : kTabCases) {
    const std::string input = c.input;
    SCOPED_TRACE(testing::PrintToString(input));
    const std::string whole = console_screen(input, {input.size()}, true);
    for (std::size_t cut = 1; cut < input.size(); ++cut) {
      // In "tab after an SGR", a cut after byte 7 puts ESC and the six counted bytes in the first
      // write and the tab in the second. The tab must still write 2 blanks, from 6 to 8; a count
      // begun afresh would write 8.
      EXPECT_EQ(console_screen(input, {cut, input.size() - cut}, true), whole) << "cut after byte " << cut;
    }
  }
}

}  // namespace
}  // namespace lumo
