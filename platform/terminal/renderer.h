#pragma once
// Keeps what the terminal shows of the 80x25 screen and produces the bytes
// that bring it up to date: only the cells that differ, with short cursor
// moves and only the colour changes needed, each frame inside synchronized
// output. Pure: the host writes the bytes.
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/display.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/glyph_set.h"
#include "platform/unchanged_frame.h"

namespace lumo {

class Renderer {
 public:
  explicit Renderer(ColourMode mode = ColourMode::indexed256, GlyphSet glyphs = GlyphSet())
      : mode_(mode), glyphs_(std::move(glyphs)) {}

  ColourMode colour_mode() const { return mode_; }
  const GlyphSet& glyphs() const { return glyphs_; }
  // A change repaints everything.
  void set_colour_mode(ColourMode mode) {
    if (mode != mode_) invalidate();
    mode_ = mode;
  }
  // The terminal's size; a change repaints everything.
  void set_terminal_size(int cols, int rows);
  // What the terminal shows is unknown (after a stop, or at the start): the
  // next frame clears and repaints.
  void invalidate();

  bool fits() const { return cols_ >= Display::kCols && rows_ >= Display::kRows; }
  int offset_row() const { return (rows_ - Display::kRows) / 2; }  // 0-based, centring
  int offset_col() const { return (cols_ - Display::kCols) / 2; }

  // The bytes for the next frame; empty when the terminal already shows it
  // (at once, without a diff, when the display's generation has not moved
  // and no blinking cell changes phase). blink_lit: the phase of blinking
  // cells (the one blink schedule's, platform/blink_schedule.h) (attribute bit 7 while the display blinks); off shows them in
  // their background colour. The display's scrolls since the last frame are
  // replayed with the terminal's scroll region where that is cheaper than
  // sending the moved rows again.
  std::string frame(const Display& display, bool blink_lit);

  static std::string too_small_message(int cols, int rows);

 private:
  struct Shown {
    std::uint8_t ch = 0;
    TermColour fg = 0;
    TermColour bg = 0;
    bool valid = false;
    bool operator==(const Shown&) const = default;
  };
  static Shown shown_cell(const Cell& cell, bool blink_enabled, bool blink_lit);

 public:
  using Grid = std::array<Shown, Display::kRows * Display::kCols>;
  // Mode 13h as the terminal shows it: 80x25 cells of two pixels each (the
  // picture area-averaged into 80x50), in the mode's best colours: each
  // upper pixel the foreground of an upper half block and each lower one
  // its background, exact in direct colour and the 256-colour palette's
  // nearest; in 16 colours the half-block cells pv.exe drew in text mode.
  static Grid graphics_grid(const Display& display, ColourMode mode);

 private:
  static int differing_cells(const Grid& a, const Grid& b);
  // The scroll-region bytes for the display's new scrolls, with front_
  // moved to match; empty (front_ kept) when a plain diff is cheaper.
  std::string replay_scrolls(const Display& display, const Grid& want);
  void move_to(std::string& out, int row, int col);
  void set_pen(std::string& out, TermColour fg, TermColour bg);
  std::string small_terminal_frame();

  ColourMode mode_ = ColourMode::indexed256;
  GlyphSet glyphs_;
  int cols_ = Display::kCols;
  int rows_ = Display::kRows;
  Grid front_{};
  bool front_valid_ = false;
  // Whether the display and the blink phase are as the last frame drew them.
  UnchangedFrame unchanged_;
  std::uint64_t shown_scrolls_ = 0;  // the display's scrolls taken in
  bool message_shown_ = false;
  // The terminal's cursor and pen as the last frame left them.
  int cursor_row_ = -1;  // 0-based screen row, -1 unknown
  int cursor_col_ = -1;
  static constexpr TermColour kUnknown = 0xFFFFFFFFu;
  TermColour pen_fg_ = kUnknown;
  TermColour pen_bg_ = kUnknown;
  bool cursor_shown_ = false;
  bool cursor_state_known_ = false;
};

// The screen (mode 13h as its half blocks) as lines for the normal screen after leaving: each row in its
// colours (blinking cells lit), reset at each line end, ending in a newline.
// Only the rows down to the last row that shows anything, or the cursor's
// if that is lower and the cursor stands past its first column: the
// shell's prompt then comes where DOS's would, and a picture of up to 24
// rows scrolls nothing away in an 80x25 terminal.
std::string final_picture(const Display& display, ColourMode mode, const GlyphSet& glyphs);

}  // namespace lumo
