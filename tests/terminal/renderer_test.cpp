#include "platform/terminal/renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/display.h"

namespace lumo {
namespace {

// A minimal terminal for what the renderer sends: CUP, CUF, ED 2, SGR with
// 256-colour indices, private modes (ignored) and UTF-8 glyphs; no autowrap.
class MiniTerminal {
 public:
  MiniTerminal(int cols, int rows) : cols_(cols), rows_(rows), cells_(cols * rows) {}

  struct Cell {
    char32_t glyph = U' ';
    int fg = -1;
    int bg = -1;
  };

  void apply(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1B) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[');
        std::size_t end = i + 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
        ASSERT_LT(end, bytes.size());
        control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
        continue;
      }
      ASSERT_GE(byte, 0x20) << "control byte sent";
      ASSERT_NE(byte, 0x7F) << "DEL sent";
      std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      char32_t cp = length == 1 ? byte : byte & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (bytes[i + k] & 0x3F);
      i += length;
      ASSERT_FALSE(cp >= 0x80 && cp < 0xA0) << "C1 control sent";
      Cell& cell = cells_[row_ * cols_ + col_];
      cell = Cell{cp, fg_, bg_};
      if (col_ + 1 < cols_) ++col_;
    }
  }

  const Cell& at(int row, int col) const { return cells_[row * cols_ + col]; }
  int row() const { return row_; }
  int col() const { return col_; }
  bool cursor_visible() const { return cursor_visible_; }

 private:
  std::vector<int> numbers(const std::string& params) const {
    std::vector<int> out{0};
    for (char c : params) {
      if (c == ';') out.push_back(0);
      else if (c >= '0' && c <= '9') out.back() = out.back() * 10 + (c - '0');
    }
    return out;
  }

  void control(const std::string& params, char final_byte) {
    if (!params.empty() && params[0] == '?') {
      if (params == "?25") cursor_visible_ = final_byte == 'h';
      return;
    }
    const std::vector<int> n = numbers(params);
    switch (final_byte) {
      case 'H':
        row_ = std::max(1, n[0]) - 1;
        col_ = n.size() > 1 ? std::max(1, n[1]) - 1 : 0;
        break;
      case 'C': col_ = std::min(cols_ - 1, col_ + std::max(1, n[0])); break;
      case 'J': for (Cell& cell : cells_) cell = Cell{U' ', fg_, bg_}; break;
      case 'm':
        for (std::size_t k = 0; k < n.size(); ++k) {
          if (n[k] == 0) fg_ = bg_ = -1;
          else if (n[k] == 38 && k + 2 < n.size()) { fg_ = n[k + 2]; k += 2; }
          else if (n[k] == 48 && k + 2 < n.size()) { bg_ = n[k + 2]; k += 2; }
          else ADD_FAILURE() << "unexpected SGR " << n[k];
        }
        break;
      default: ADD_FAILURE() << "unexpected final " << final_byte;
    }
  }

  int cols_;
  int rows_;
  std::vector<Cell> cells_;
  int row_ = 0;
  int col_ = 0;
  int fg_ = -1;
  int bg_ = -1;
  bool cursor_visible_ = true;
};

void expect_terminal_shows(const MiniTerminal& term, const Display& display, int off_row, int off_col) {
  for (int row = 1; row <= Display::kRows; ++row) {
    for (int col = 1; col <= Display::kCols; ++col) {
      const Cell& cell = display.at(row, col);
      const auto& shown = term.at(row - 1 + off_row, col - 1 + off_col);
      const char32_t want = cell.ch == 0 || cell.ch == 0xFF ? U' ' : cp437_to_unicode(cell.ch);
      ASSERT_EQ(shown.glyph, want) << row << "," << col;
      ASSERT_EQ(shown.fg, vga_to_xterm256(cell.attr & 15)) << row << "," << col;
      ASSERT_EQ(shown.bg, vga_to_xterm256((cell.attr >> 4) & 7)) << row << "," << col;
    }
  }
  EXPECT_EQ(term.row(), display.cursor_row() - 1 + off_row);
  EXPECT_EQ(term.col(), display.cursor_col() - 1 + off_col);
  EXPECT_TRUE(term.cursor_visible());
}

TEST(Renderer, FramesKeepTheTerminalEqualToTheDisplay) {
  // Random screens and random small changes, each frame applied to a model
  // terminal: what it shows must always equal the display.
  std::mt19937 random(437);
  Display display;
  display.set_blink_enabled(false);  // attribute bit 7 is ignored below
  Renderer renderer;
  MiniTerminal term(80, 25);
  for (int round = 0; round < 60; ++round) {
    const int changes = round == 0 ? 2000 : static_cast<int>(random() % 40);
    for (int k = 0; k < changes; ++k) {
      const int row = 1 + static_cast<int>(random() % 25);
      const int col = 1 + static_cast<int>(random() % 80);
      display.put(row, col, static_cast<std::uint8_t>(random() % 256),
                  static_cast<std::uint8_t>(random() % 128));
    }
    display.set_hardware_cursor(1 + static_cast<int>(random() % 25), 1 + static_cast<int>(random() % 80));
    term.apply(renderer.frame(display, true));
    expect_terminal_shows(term, display, 0, 0);
    if (HasFatalFailure()) return;
  }
}

TEST(Renderer, OneCellChangeSendsAFewDozenBytes) {
  Display display;
  Renderer renderer;
  const std::string first = renderer.frame(display, true);
  EXPECT_GT(first.size(), 2000u);
  EXPECT_EQ(renderer.frame(display, true), "") << "an unchanged screen sends nothing";
  display.put(12, 40, 'X', 0x1E);
  const std::string change = renderer.frame(display, true);
  EXPECT_LT(change.size(), 60u) << testing::PrintToString(change);
  EXPECT_EQ(change.substr(0, 8), "\x1b[?2026h");
  EXPECT_EQ(change.substr(change.size() - 8), "\x1b[?2026l");
  EXPECT_NE(change.find("\x1b[12;40H"), std::string::npos);
  EXPECT_NE(change.find('X'), std::string::npos);
  // neighbouring cells in one row: one jump, then the glyphs in a run
  display.put(3, 10, 'a', 0x07);
  display.put(3, 11, 'b', 0x07);
  display.put(3, 13, 'c', 0x07);
  const std::string run = renderer.frame(display, true);
  EXPECT_NE(run.find("ab c"), std::string::npos) << testing::PrintToString(run);
}

TEST(Renderer, ColourModesPickTheirSgr) {
  struct Case {
    ColourMode mode;
    std::uint8_t attr;
    const char* sgr;
  };
  const Case kCases[] = {
      {ColourMode::indexed256, 0x1E, "\x1b[38;5;227;48;5;19m"},
      {ColourMode::indexed256, 0x47, "\x1b[38;5;248;48;5;124m"},
      {ColourMode::indexed256, 0x60, "\x1b[38;5;16;48;5;130m"},
      {ColourMode::truecolor, 0x1E, "\x1b[38;2;255;255;85;48;2;0;0;170m"},
      {ColourMode::truecolor, 0x68, "\x1b[38;2;85;85;85;48;2;170;85;0m"},
      {ColourMode::plain16, 0x1E, "\x1b[93;44m"},   // PC 1 blue is SGR 4
      {ColourMode::plain16, 0x46, "\x1b[33;41m"},   // PC 6 brown SGR 3, PC 4 red SGR 1
      {ColourMode::plain16, 0x0F, "\x1b[97;40m"},   // bright, never bold
  };
  for (const Case& c : kCases) {
    Display display;
    display.clear_rows(1, 25, c.attr);
    Renderer renderer(c.mode);
    const std::string frame = renderer.frame(display, true);
    EXPECT_NE(frame.find(c.sgr), std::string::npos)
        << int(c.attr) << " " << testing::PrintToString(frame.substr(0, 60));
    EXPECT_EQ(frame.find("\x1b[1m"), std::string::npos);
    EXPECT_EQ(frame.find(";1m"), std::string::npos);
  }
  EXPECT_EQ(colour_mode_from_environment("xterm-256color", "truecolor"), ColourMode::truecolor);
  EXPECT_EQ(colour_mode_from_environment("xterm", "24bit"), ColourMode::truecolor);
  EXPECT_EQ(colour_mode_from_environment("xterm", nullptr), ColourMode::indexed256);
  EXPECT_EQ(colour_mode_from_environment(nullptr, "yes"), ColourMode::indexed256);
  EXPECT_EQ(colour_mode_from_environment("linux", nullptr), ColourMode::plain16);
}

TEST(Renderer, BlinkingCellsShowTheirBackgroundInTheOffPhase) {
  Display display;
  display.put(5, 5, 'B', 0x8C);  // blinking light red on black
  Renderer renderer;
  MiniTerminal term(80, 25);
  term.apply(renderer.frame(display, true));
  EXPECT_EQ(term.at(4, 4).fg, vga_to_xterm256(12));
  const std::string off = renderer.frame(display, false);
  term.apply(off);
  EXPECT_EQ(term.at(4, 4).fg, vga_to_xterm256(0));
  EXPECT_EQ(term.at(4, 4).glyph, U'B');
  EXPECT_LT(off.size(), 60u) << "only the blinking cell changes";
  term.apply(renderer.frame(display, true));
  EXPECT_EQ(term.at(4, 4).fg, vga_to_xterm256(12));
  EXPECT_TRUE(Renderer::has_blinking_cells(display));

  // Without blinking, bit 7 selects a bright background and nothing blinks.
  display.set_blink_enabled(false);
  EXPECT_FALSE(Renderer::has_blinking_cells(display));
  Renderer steady;
  const std::string frame = steady.frame(display, false);
  EXPECT_NE(frame.find("\x1b[38;5;203;48;5;240mB"), std::string::npos);

  // the phase: about 2 Hz, all cells together
  EXPECT_TRUE(Renderer::blink_lit_at(0));
  EXPECT_FALSE(Renderer::blink_lit_at(Renderer::kBlinkHalfPeriodUs));
  EXPECT_EQ(Renderer::next_blink_change_us(100), Renderer::kBlinkHalfPeriodUs);
}

TEST(Renderer, CentredInALargerTerminal) {
  Display display;
  display.put(1, 1, '#', 0x07);
  display.put(25, 80, '%', 0x07);
  display.set_hardware_cursor(10, 20);
  Renderer renderer;
  renderer.set_terminal_size(100, 30);
  EXPECT_EQ(renderer.offset_row(), 2);
  EXPECT_EQ(renderer.offset_col(), 10);
  MiniTerminal term(100, 30);
  term.apply(renderer.frame(display, true));
  expect_terminal_shows(term, display, 2, 10);
  display.put(1, 2, '!', 0x07);
  const std::string change = renderer.frame(display, true);
  EXPECT_NE(change.find("\x1b[3;12H"), std::string::npos) << testing::PrintToString(change);
}

TEST(Renderer, TooSmallTerminalSaysSoThenRedrawsFully) {
  Display display;
  display.put(2, 2, 'Q', 0x1F);
  Renderer renderer;
  renderer.frame(display, true);
  renderer.set_terminal_size(70, 20);
  const std::string message = renderer.frame(display, true);
  EXPECT_NE(message.find("the magazine needs an 80x25 terminal, this one is 70x20"), std::string::npos);
  EXPECT_EQ(renderer.frame(display, true), "") << "said once";
  renderer.set_terminal_size(79, 40);
  EXPECT_NE(renderer.frame(display, true).find("this one is 79x40"), std::string::npos);
  renderer.set_terminal_size(80, 25);
  MiniTerminal term(80, 25);
  const std::string redraw = renderer.frame(display, true);
  EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos);
  term.apply(redraw);
  expect_terminal_shows(term, display, 0, 0);
}

TEST(Renderer, GlyphsAreNeverControlBytes) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string& glyph = Renderer::glyph(static_cast<std::uint8_t>(byte));
    ASSERT_FALSE(glyph.empty());
    const auto lead = static_cast<unsigned char>(glyph[0]);
    EXPECT_TRUE(lead >= 0x20 && lead != 0x7F) << byte;
    if (glyph.size() == 2) {  // U+0080..U+009F would be C1 controls
      EXPECT_FALSE(lead == 0xC2 && static_cast<unsigned char>(glyph[1]) < 0xA0) << byte;
    }
  }
  EXPECT_EQ(Renderer::glyph(0x00), " ");
  EXPECT_EQ(Renderer::glyph(0xFF), " ");
  EXPECT_EQ(Renderer::glyph(0x10), "►");
  EXPECT_EQ(Renderer::glyph(0x11), "◄");
  EXPECT_EQ(Renderer::glyph(0xE6), "µ");
  // a whole screen of every byte passes the model terminal's checks
  Display display;
  for (int i = 0; i < 2000; ++i) display.put(1 + i / 80, 1 + i % 80, static_cast<std::uint8_t>(i % 256), 0x07);
  Renderer renderer;
  MiniTerminal term(80, 25);
  term.apply(renderer.frame(display, true));
  expect_terminal_shows(term, display, 0, 0);
}

TEST(Renderer, FinalPictureIsTwentyFiveColouredLines) {
  Display display;
  display.put(1, 1, 'T', 0x9E);  // blinking: shown lit
  const std::string picture = final_picture(display, ColourMode::indexed256);
  EXPECT_EQ(picture.rfind("\x1b[38;5;227;48;5;19mT", 0), 0u) << testing::PrintToString(picture.substr(0, 30));
  std::size_t lines = 0;
  for (std::size_t pos = 0; (pos = picture.find("\x1b[0m\r\n", pos)) != std::string::npos; ++pos) ++lines;
  EXPECT_EQ(lines, 25u);
  EXPECT_EQ(picture.substr(picture.size() - 6), "\x1b[0m\r\n");
}

}  // namespace
}  // namespace lumo
