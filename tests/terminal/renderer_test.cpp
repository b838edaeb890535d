/*
 * Checks the text-mode renderer in two ways: frames are fed to a model terminal whose cells are
 * compared with the Display, and the raw bytes are searched for expected escape sequences and held
 * to size limits. A Renderer carries state from frame to frame and sends only what differs from
 * its last one, so the order of calls matters. When a model terminal is used, it must be fed each
 * frame before the next is compared, and a new size must go to both it and the renderer. The
 * caller passes the blink phase to frame(), and difference() needs the same phase to return an
 * empty string.
 */
#include "platform/terminal/renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/utf8.h"
#include "platform/vga_picture.h"
#include "tests/harness/model_terminal.h"

namespace lumo {
namespace {

using test::ModelTerminal;

constexpr ColourMode kModes[] = {ColourMode::plain16, ColourMode::indexed256, ColourMode::truecolor};

const char* mode_name(ColourMode mode) {
  switch (mode) {
    case ColourMode::plain16: return "plain16";
    case ColourMode::indexed256: return "indexed256";
    case ColourMode::truecolor: return "truecolor";
  }
  // Reached only for a value outside the three enumerators; it keeps the function from running off
  // its end without a result.
  return "?";
}

// Random screens and random small changes (every attribute, blinking on and
// off, both phases, the window resized now and then, too small at times),
// each frame fed to libvterm: what it shows must always equal the display.
TEST(Renderer, FramesKeepTheTerminalEqualToTheDisplay) {
  for (ColourMode mode : kModes) {
    SCOPED_TRACE(mode_name(mode));
    // Seeded inside the loop with a fixed number, so each mode replays the same screens and a
    // failing round can be reproduced.
    std::mt19937 random(437);
    Display display;
    Renderer renderer(mode);
    ModelTerminal term(80, 25);
    for (int round = 0; round < 120; ++round) {
      // The first round makes 2000 random writes, as many as there are cells, though repeats leave
      // some untouched. Later rounds make 0 to 39, so those frames test small updates.
      const int changes = round == 0 ? 2000 : static_cast<int>(random() % 40);
      for (int k = 0; k < changes; ++k) {
        const int row = 1 + static_cast<int>(random() % 25);
        const int col = 1 + static_cast<int>(random() % 80);
        display.put(row, col, static_cast<std::uint8_t>(random() % 256), static_cast<std::uint8_t>(random() % 256));
      }
      if (random() % 10 == 0) display.set_blink_enabled(!display.blink_enabled());
      // Scrolls of a band (a text window, the whole screen), a few at a time.
      for (int scrolls = static_cast<int>(random() % 5); scrolls > 0 && random() % 3 == 0; --scrolls) {
        const int top = 1 + static_cast<int>(random() % 25);
        // Keeps the band on the screen: top 20 leaves random() % 6, so bottom is 20 to 25, and top
        // 25 gives a band of one row.
        const int bottom = top + static_cast<int>(random() % (26 - top));
        display.scroll_up(top, bottom, static_cast<std::uint8_t>(random() % 256));
        // Writes into the row the scroll has just uncovered, so the frame must get both the moved
        // rows and a fresh cell right.
        display.put(bottom, 1 + static_cast<int>(random() % 80), 'S', 0x1F);
      }
      if (random() % 15 == 0) {
        // Columns come first, then rows. Only 80x24 is too small, by one row; 81x25 leaves a
        // single spare column, an odd remainder for the centring.
        const int sizes[][2] = {{80, 25}, {81, 25}, {100, 30}, {80, 24}, {132, 43}};
        const auto& size = sizes[random() % 5];
        term.resize(size[0], size[1]);
        renderer.set_terminal_size(size[0], size[1]);
      }
      display.set_hardware_cursor(1 + static_cast<int>(random() % 25), 1 + static_cast<int>(random() % 80));
      const bool lit = random() % 2 == 0;
      // Fed before the fits() check, so the model also receives the too-small message and the next
      // fitting round proves that the picture fully replaces it.
      term.feed(renderer.frame(display, lit));
      // While the window is too small the terminal shows a message instead of the display, so
      // there is nothing to compare. The display keeps changing meanwhile.
      if (!renderer.fits()) continue;
      ASSERT_EQ(term.difference(display, mode, lit, renderer.offset_row(), renderer.offset_col()), "")
          << "round " << round << ", " << term.cols() << "x" << term.rows();
    }
  }
}

TEST(Renderer, OneCellChangeSendsAFewDozenBytes) {
  Display display;
  Renderer renderer;
  const std::string first = renderer.frame(display, true);
  // A full frame covers 80 x 25 = 2000 cells at one byte or more each, with escape sequences on
  // top.
  EXPECT_GT(first.size(), 2000u);
  EXPECT_EQ(renderer.frame(display, true), "") << "an unchanged screen sends nothing";
  display.put(12, 40, 'X', 0x1E);
  const std::string change = renderer.frame(display, true);
  EXPECT_LT(change.size(), 60u) << testing::PrintToString(change);
  // The frame is wrapped in synchronized output, mode 2026 on and then off, so a terminal that
  // supports it shows the update at once. Each sequence is eight bytes long.
  EXPECT_EQ(change.substr(0, 8), "\x1b[?2026h");
  EXPECT_EQ(change.substr(change.size() - 8), "\x1b[?2026l");
  EXPECT_NE(change.find("\x1b[12;40H"), std::string::npos);
  EXPECT_NE(change.find('X'), std::string::npos);
  // neighbouring cells in one row: one jump, then the glyphs in a run
  display.put(3, 10, 'a', 0x07);
  display.put(3, 11, 'b', 0x07);
  // Column 12 is left unchanged on purpose. Sending its blank again costs one byte, while a jump
  // to column 13 would cost seven, so the run reads "ab c".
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
  // The high hex digit of attr is the background, the low one the foreground. For 0x1E, yellow
  // 255,255,85 lies nearest to index 227 (255,255,95) and blue 0,0,170 to index 19 (0,0,175);
  // truecolor sends the exact values.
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
    // Gives every row the same attribute, so the first frame must contain the sequence under test
    // whatever the glyphs are.
    display.clear_rows(1, 25, c.attr);
    Renderer renderer(c.mode);
    const std::string frame = renderer.frame(display, true);
    EXPECT_NE(frame.find(c.sgr), std::string::npos)
        << int(c.attr) << " " << testing::PrintToString(frame.substr(0, 60));
    EXPECT_EQ(frame.find("\x1b[1m"), std::string::npos);
    EXPECT_EQ(frame.find(";1m"), std::string::npos);
  }
  // The second argument decides when it is "truecolor" or "24bit", even beside a plain "xterm".
  // With null or another value such as "yes" the first argument decides: "linux" gives 16 colours,
  // while "xterm" or null gives 256.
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
  ModelTerminal term(80, 25);
  term.feed(renderer.frame(display, true));
  EXPECT_EQ(term.difference(display, ColourMode::indexed256, true), "");
  const std::string off = renderer.frame(display, false);
  term.feed(off);
  EXPECT_EQ(term.difference(display, ColourMode::indexed256, false), "");
  // Compares against the wrong phase on purpose: if this came back empty, the two equality checks
  // around it would prove nothing about blinking.
  EXPECT_NE(term.difference(display, ColourMode::indexed256, true), "") << "the phases look alike";
  EXPECT_LT(off.size(), 60u) << "only the blinking cell changes";
  term.feed(renderer.frame(display, true));
  EXPECT_EQ(term.difference(display, ColourMode::indexed256, true), "");
  EXPECT_TRUE(VgaPicture::has_blinking_cells(display));

  // Without blinking, bit 7 selects a bright background and nothing blinks.
  display.set_blink_enabled(false);
  EXPECT_FALSE(VgaPicture::has_blinking_cells(display));
  Renderer steady;
  const std::string frame = steady.frame(display, false);
  // With blinking off, 0x8C means background 8, grey 85,85,85, nearest to index 240 (88,88,88),
  // and foreground 12, nearest to 203. The B is drawn although the phase passed is false.
  EXPECT_NE(frame.find("\x1b[38;5;203;48;5;240mB"), std::string::npos);
}

TEST(Renderer, CentredInALargerTerminal) {
  Display display;
  // Marks two opposite corners, so a picture shifted or cut off on any side shows up in the
  // comparison.
  display.put(1, 1, '#', 0x07);
  display.put(25, 80, '%', 0x07);
  display.set_hardware_cursor(10, 20);
  Renderer renderer;
  renderer.set_terminal_size(100, 30);
  // Half the spare space goes before the picture, rounded down: (30 - 25) / 2 = 2 rows and (100 -
  // 80) / 2 = 10 columns.
  EXPECT_EQ(renderer.offset_row(), 2);
  EXPECT_EQ(renderer.offset_col(), 10);
  ModelTerminal term(100, 30);
  term.feed(renderer.frame(display, true));
  EXPECT_EQ(term.difference(display, ColourMode::indexed256, true, 2, 10), "");
  display.put(1, 2, '!', 0x07);
  const std::string change = renderer.frame(display, true);
  // Cursor jumps include the offsets: display row 1, column 2 becomes terminal row 1 + 2 = 3,
  // column 2 + 10 = 12.
  EXPECT_NE(change.find("\x1b[3;12H"), std::string::npos) << testing::PrintToString(change);
}

// The terminal's rows as one line of words.
std::string shown_words(const ModelTerminal& term) {
  std::string words;
  for (int row = 0; row < term.rows(); ++row) {
    // Extraction by word drops padding and line breaks, so a message that was wrapped or centred
    // can be compared with its one-line original.
    std::istringstream line(term.row_text(row));
    for (std::string word; line >> word;) words += (words.empty() ? "" : " ") + word;
  }
  return words;
}

TEST(Renderer, TooSmallTerminalSaysSoThenRedrawsFully) {
  struct Case {
    int cols;
    int rows;
    bool whole;  // the whole message fits, in lines of whole words
  };
  const Case kCases[] = {{70, 20, true}, {79, 40, true}, {40, 12, true}, {20, 6, true}, {12, 8, true},
                         {80, 24, true}, {10, 3, false}, {1, 1, false}};
  Display display;
  display.put(2, 2, 'Q', 0x1F);
  Renderer renderer;
  ModelTerminal term(80, 25);
  term.feed(renderer.frame(display, true));
  // One renderer and one terminal go through all the sizes, so each message must also clear away
  // the one before it.
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    renderer.set_terminal_size(c.cols, c.rows);
    term.resize(c.cols, c.rows);
    term.feed(renderer.frame(display, true));
    const std::string message = Renderer::too_small_message(c.cols, c.rows);
    EXPECT_NE(message.find("the magazine needs an 80x25 terminal, this one is " + std::to_string(c.cols) + "x" +
                           std::to_string(c.rows)),
              std::string::npos);
    const std::string shown = shown_words(term);
    if (c.whole) {
      EXPECT_EQ(shown, message) << "nothing else is left on the screen";
    } else {
      EXPECT_FALSE(shown.empty());
      // Where the message cannot fit, what is shown must be its beginning: rfind with position 0
      // matches only at the start.
      EXPECT_EQ(message.rfind(shown, 0), 0u) << shown;
    }
    EXPECT_FALSE(term.cursor_visible());
    EXPECT_EQ(renderer.frame(display, true), "") << "said once";
  }
  // The display has not changed since the first frame, so the renewed fit alone must cause the
  // redraw; otherwise the message would stay on the screen.
  renderer.set_terminal_size(80, 25);
  term.resize(80, 25);
  term.feed(renderer.frame(display, true));
  EXPECT_EQ(term.difference(display, ColourMode::indexed256, true), "");
}

TEST(Renderer, GlyphsAreNeverControlBytes) {
  const GlyphSet utf8;
  for (int byte = 0; byte < 256; ++byte) {
    const std::string& glyph = utf8[static_cast<std::uint8_t>(byte)];
    ASSERT_FALSE(glyph.empty());
    const Utf8Char ch = decode_utf8(glyph);
    ASSERT_EQ(ch.kind, Utf8Char::Kind::character) << byte;
    // The first character must use up the whole string; a second one would push the rest of the
    // row out of its columns.
    EXPECT_EQ(ch.length, glyph.size()) << "one character: " << byte;
    // neither C0 nor DEL nor C1 (U+0080..U+009F) controls
    EXPECT_TRUE(ch.code_point >= 0x20 && !(ch.code_point >= 0x7F && ch.code_point < 0xA0)) << byte;
  }
  // Both bytes must come out as a plain space; a no-break space for 0xFF would pass the control
  // check above.
  EXPECT_EQ(utf8[0x00], " ");
  EXPECT_EQ(utf8[0xFF], " ");
  EXPECT_EQ(utf8[0x10], "►");
  EXPECT_EQ(utf8[0x11], "◄");
  EXPECT_EQ(utf8[0xE6], "µ");
  // a whole screen of every byte passes the model terminal's checks
  Display display;
  // Cell i goes to row 1 + i / 80, column 1 + i % 80, so i = 80 starts row 2. With 2000 cells
  // every byte value appears at least seven times.
  for (int i = 0; i < 2000; ++i) display.put(1 + i / 80, 1 + i % 80, static_cast<std::uint8_t>(i % 256), 0x07);
  Renderer renderer;
  ModelTerminal term(80, 25);
  term.feed(renderer.frame(display, true));
  EXPECT_EQ(term.difference(display, ColourMode::indexed256, true), "");
}

// A text window scrolled by a row, as a page turn does ten times: the
// terminal's scroll region moves the rows, only the new row is sent.
TEST(Renderer, AWindowScrollMovesTheRowsInsteadOfSendingThem) {
  Display display;
  for (int row = 1; row <= 25; ++row) {
    // The letter depends on row + col, so neighbouring rows differ in every column and a row left
    // unmoved cannot pass for its neighbour.
    for (int col = 1; col <= 80; ++col) display.put(row, col, static_cast<std::uint8_t>('a' + (row + col) % 26), 0x1E);
  }
  Renderer renderer;
  ModelTerminal term(80, 25);
  const std::string full = renderer.frame(display, true);
  term.feed(full);
  display.scroll_up(7, 17, 0x07);
  for (int col = 1; col <= 40; ++col) display.put(17, col, 'x', 0x07);
  const std::string scrolled = renderer.frame(display, true);
  term.feed(scrolled);
  EXPECT_EQ(term.difference(display, ColourMode::indexed256, true), "");
  EXPECT_NE(scrolled.find("\x1b[7;17r"), std::string::npos) << testing::PrintToString(scrolled);
  // Eleven rows would take at least 880 bytes. The 40 new letters leave under 120 for the scroll
  // region, jumps, colours and blanks.
  EXPECT_LT(scrolled.size(), 160u) << "the new row and the region, not eleven rows";
  // Twenty scrolls of the whole screen before one frame: a plain repaint
  // is no dearer, and the terminal still ends up equal.
  for (int k = 0; k < 20; ++k) display.scroll_up(1, 25, 0x07);
  term.feed(renderer.frame(display, true));
  EXPECT_EQ(term.difference(display, ColourMode::indexed256, true), "");
}

TEST(Renderer, AnUnchangedGenerationSendsNothingUntilABlinkingCellChangesPhase) {
  Display display;
  Renderer renderer;
  renderer.frame(display, true);
  EXPECT_EQ(renderer.frame(display, false), "") << "no blinking cell: the phase does not matter";
  display.put(5, 5, 'B', 0x8E);
  EXPECT_NE(renderer.frame(display, true), "");
  EXPECT_EQ(renderer.frame(display, true), "");
  EXPECT_NE(renderer.frame(display, false), "") << "the blinking cell goes dark";
  display.set_blink_enabled(false);  // bit 7 now a bright background: a change of its own
  // The phase is the same as in the frame before, so only the changed meaning of bit 7 can produce
  // output here.
  EXPECT_NE(renderer.frame(display, false), "");
}

TEST(Renderer, FinalPictureEndsOnTheCursorRowOrTheLastRowThatShowsAnything) {
  struct Case {
    const char* what;
    int cursor_row;
    int last_drawn_row;  // 0: none below the first
    std::uint8_t last_attr;
    std::size_t lines;
  };
  // In these cases a cursor in the first column adds no line for its own row: on row 21 below art
  // ending at row 20 it gives 20 lines. Anything drawn lower down extends the picture, and the
  // first row is kept even with the cursor on it.
  const Case kCases[] = {
      {"the cursor at the start of the row below the art", 21, 20, 0x07, 20},
      {"the sign-off above a cursor on the last row", 25, 24, 0x07, 24},
      {"text below the cursor", 4, 24, 0x07, 24},
      {"a coloured blank row below the cursor", 4, 23, 0x10, 23},
      {"a failure report on the last row", 25, 25, 0x07, 25},
      {"only the first row", 1, 0, 0x07, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Display display;
    display.put(1, 1, 'T', 0x9E);  // blinking: shown lit
    // With an attribute other than 0x07 a space is written, so only its background colour can make
    // the row count.
    if (c.last_drawn_row > 0) display.put(c.last_drawn_row, 1, c.last_attr == 0x07 ? 'x' : ' ', c.last_attr);
    display.set_hardware_cursor(c.cursor_row, 1);
    if (c.cursor_row == 4) display.set_hardware_cursor(4, 10);  // past the first column: its row counts
    const std::string picture = final_picture(display, ColourMode::indexed256, GlyphSet());
    // The picture must open directly with a colour and a glyph, with no cursor jump or clearing
    // before them. Apart from the blink bit, 0x9E has the colours of 0x1E, hence 227 on 19.
    EXPECT_EQ(picture.rfind("\x1b[38;5;227;48;5;19mT", 0), 0u) << testing::PrintToString(picture.substr(0, 30));
    std::size_t lines = 0;
    // Counts line ends. Colours are reset before each line break, so a background cannot spill
    // into the next line.
    for (std::size_t pos = 0; (pos = picture.find("\x1b[0m\r\n", pos)) != std::string::npos; ++pos) ++lines;
    EXPECT_EQ(lines, c.lines);
    // The last line is ended too, so whatever is printed afterwards starts in the first column
    // with default colours.
    EXPECT_EQ(picture.substr(picture.size() - 6), "\x1b[0m\r\n");
  }
}

}  // namespace
}  // namespace lumo
