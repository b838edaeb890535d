#pragma once
// Keeps what the terminal shows of the 80x25 screen and produces the bytes
// that bring it up to date: only the cells that differ, with short cursor
// moves and only the colour changes needed, each frame inside synchronized
// output. Pure: the host writes the bytes.
#include <array>
#include <cstdint>
#include <string>

#include "platform/display.h"
#include "platform/terminal/colours.h"

namespace lumo {

class Renderer {
 public:
  // Blinking cells change phase this often (on, then off: about 2 Hz).
  static constexpr std::int64_t kBlinkHalfPeriodUs = 250'000;

  explicit Renderer(ColourMode mode = ColourMode::indexed256) : mode_(mode) {}

  ColourMode colour_mode() const { return mode_; }
  // The terminal's size; a change repaints everything.
  void set_terminal_size(int cols, int rows);
  // What the terminal shows is unknown (after a stop, or at the start): the
  // next frame clears and repaints.
  void invalidate();

  bool fits() const { return cols_ >= Display::kCols && rows_ >= Display::kRows; }
  int offset_row() const { return (rows_ - Display::kRows) / 2; }  // 0-based, centring
  int offset_col() const { return (cols_ - Display::kCols) / 2; }

  // The bytes for the next frame; empty when the terminal already shows it.
  // blink_lit: the phase of blinking cells (attribute bit 7 while the
  // display blinks); off shows them in their background colour.
  std::string frame(const Display& display, bool blink_lit);

  static bool has_blinking_cells(const Display& display);
  static bool blink_lit_at(std::int64_t now_us) { return (now_us / kBlinkHalfPeriodUs) % 2 == 0; }
  static std::int64_t next_blink_change_us(std::int64_t now_us) {
    return (now_us / kBlinkHalfPeriodUs + 1) * kBlinkHalfPeriodUs;
  }

  // The glyph sent for a screen byte: never a control byte; 0x00 and 0xFF blank.
  static const std::string& glyph(std::uint8_t byte);
  static std::string too_small_message(int cols, int rows);

 private:
  struct Shown {
    std::uint8_t ch = 0;
    std::uint8_t fg = 0;
    std::uint8_t bg = 0;
    bool valid = false;
    bool operator==(const Shown&) const = default;
  };
  static Shown shown_cell(const Cell& cell, bool blink_enabled, bool blink_lit);

  void move_to(std::string& out, int row, int col);
  void set_pen(std::string& out, int fg, int bg);
  std::string small_terminal_frame();

  ColourMode mode_ = ColourMode::indexed256;
  int cols_ = Display::kCols;
  int rows_ = Display::kRows;
  std::array<Shown, Display::kRows * Display::kCols> front_{};
  bool front_valid_ = false;
  bool message_shown_ = false;
  // The terminal's cursor and pen as the last frame left them.
  int cursor_row_ = -1;  // 0-based screen row, -1 unknown
  int cursor_col_ = -1;
  int pen_fg_ = -1;  // -1 unknown
  int pen_bg_ = -1;
  bool cursor_shown_ = false;
  bool cursor_state_known_ = false;
};

// The screen as lines for the normal screen after leaving: each row in its
// colours (blinking cells lit), reset at each line end, ending in a newline.
std::string final_picture(const Display& display, ColourMode mode);

}  // namespace lumo
