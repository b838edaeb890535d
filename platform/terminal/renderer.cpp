#include "platform/terminal/renderer.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/programs/halfblock.h"

namespace lumo {
namespace {

constexpr std::uint8_t kUpperHalfBlock = 0xDF;

std::string cursor_position(int row, int col) {  // 0-based in, 1-based CUP out
  std::string out = "\x1b[" + std::to_string(row + 1);
  if (col > 0) out += ';' + std::to_string(col + 1);
  return out + 'H';
}

// Text laid out in lines of whole words (a word too long for a line cut),
// each placed by CUP: the terminal does not wrap, and the text is only
// readable if no line runs past the right edge.
std::string lines_within(const std::string& text, int cols, int rows) {
  const auto width = static_cast<std::size_t>(std::max(cols, 0));
  std::vector<std::string> lines(1);
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    word.resize(std::min(word.size(), width));
    std::string& line = lines.back();
    if (line.empty()) {
      line = word;
    } else if (line.size() + 1 + word.size() <= width) {
      line += ' ' + word;
    } else {
      lines.push_back(word);
    }
  }
  std::string out;
  for (int row = 0; row < rows && row < static_cast<int>(lines.size()); ++row) {
    out += cursor_position(row, 0) + lines[row];
  }
  return out;
}

}  // namespace

std::string Renderer::too_small_message(int cols, int rows) {
  return "the magazine needs an 80x25 terminal, this one is " + std::to_string(cols) + "x" +
         std::to_string(rows);
}

void Renderer::set_terminal_size(int cols, int rows) {
  if (cols == cols_ && rows == rows_) return;
  cols_ = cols;
  rows_ = rows;
  invalidate();
}

void Renderer::invalidate() {
  front_valid_ = false;
  unchanged_.forget();
  message_shown_ = false;
  cursor_row_ = cursor_col_ = -1;
  pen_fg_ = pen_bg_ = kUnknown;
  cursor_state_known_ = false;
}

Renderer::Shown Renderer::shown_cell(const Cell& cell, bool blink_enabled, bool blink_lit) {
  Shown shown;
  shown.ch = cell.ch == 0x00 || cell.ch == 0xFF ? ' ' : cell.ch;
  shown.fg = cell.attr & 0x0F;
  shown.bg = (cell.attr >> 4) & (blink_enabled ? 0x07 : 0x0F);
  if (blink_enabled && (cell.attr & 0x80) != 0 && !blink_lit) shown.fg = shown.bg;
  shown.valid = true;
  return shown;
}

void Renderer::set_pen(std::string& out, TermColour fg, TermColour bg) {
  if (fg == pen_fg_ && bg == pen_bg_) return;
  out += "\x1b[";
  if (fg != pen_fg_) out += sgr_term_colour(mode_, fg, false);
  if (bg != pen_bg_) {
    if (fg != pen_fg_) out += ';';
    out += sgr_term_colour(mode_, bg, true);
  }
  out += 'm';
  pen_fg_ = fg;
  pen_bg_ = bg;
}

void Renderer::move_to(std::string& out, int row, int col) {
  if (row == cursor_row_ && col == cursor_col_) return;
  const int screen_row = row + offset_row();
  const int screen_col = col + offset_col();
  if (row == cursor_row_ && col > cursor_col_ && cursor_col_ >= 0) {
    // A short gap is cheaper to write again than to jump, when its cells
    // already show the pen's colours.
    std::string gap;
    bool rewritable = true;
    for (int c = cursor_col_; c < col && rewritable; ++c) {
      const Shown& cell = front_[row * Display::kCols + c];
      rewritable = cell.valid && cell.fg == pen_fg_ && cell.bg == pen_bg_;
      if (rewritable) gap += glyphs_[cell.ch];
    }
    const std::string jump = "\x1b[" + (col - cursor_col_ > 1 ? std::to_string(col - cursor_col_) : "") + "C";
    out += rewritable && gap.size() <= jump.size() ? gap : jump;
  } else {
    out += cursor_position(screen_row, screen_col);
  }
  cursor_row_ = row;
  cursor_col_ = col;
}

std::string Renderer::small_terminal_frame() {
  if (message_shown_) return {};
  invalidate();  // the whole screen is drawn again once the terminal is large enough
  message_shown_ = true;
  return "\x1b[?2026h\x1b[0m\x1b[?25l\x1b[2J" + lines_within(too_small_message(cols_, rows_), cols_, rows_) +
         "\x1b[?2026l";
}

int Renderer::differing_cells(const Grid& a, const Grid& b) {
  int count = 0;
  for (std::size_t i = 0; i < a.size(); ++i) count += a[i] == b[i] ? 0 : 1;
  return count;
}

std::string Renderer::replay_scrolls(const Display& display, const Grid& want) {
  const std::uint64_t from = shown_scrolls_;
  const std::uint64_t to = display.scrolls();
  shown_scrolls_ = to;
  if (from == to || to - from > Display::kScrollLog) return {};
  // What the terminal shows after the same scrolls: the rows moved up, each
  // freed row blank in the pen's background (the terminal erases in it).
  Grid moved = front_;
  const TermColour pen_fg = pen_fg_;
  const TermColour pen_bg = pen_bg_;
  std::string out;
  constexpr int kBytesPerCell = 2;  // a cell sent costs at least a glyph byte and a move or colour now and then
  for (std::uint64_t n = from; n < to; ++n) {
    const Display::Scroll s = display.scroll(n);
    const auto row_at = moved.begin() + (s.top - 1) * Display::kCols;
    std::copy(row_at + Display::kCols, moved.begin() + s.bottom * Display::kCols, row_at);
    const Shown blank = shown_cell(Cell{' ', s.fill_attr}, display.blink_enabled(), true);
    std::fill(moved.begin() + (s.bottom - 1) * Display::kCols, moved.begin() + s.bottom * Display::kCols, blank);
    // DECSTBM, then a line feed on the region's bottom row scrolls it.
    set_pen(out, blank.fg, blank.bg);
    out += "\x1b[" + std::to_string(s.top + offset_row()) + ';' + std::to_string(s.bottom + offset_row()) + 'r';
    out += cursor_position(s.bottom - 1 + offset_row(), 0) + "\n";
  }
  out += "\x1b[r";  // the whole screen again (and the cursor home)
  const int saved = differing_cells(want, front_) - differing_cells(want, moved);
  if (saved * kBytesPerCell <= static_cast<int>(out.size())) {
    pen_fg_ = pen_fg;  // nothing of it was sent
    pen_bg_ = pen_bg;
    return {};
  }
  front_ = moved;
  cursor_row_ = cursor_col_ = -1;
  return out;
}

std::string Renderer::frame(const Display& display, bool blink_lit) {
  if (!fits()) return small_terminal_frame();
  message_shown_ = false;
  // The cursor is the terminal's own: only the blink phase is drawn.
  if (unchanged_.holds(display, VgaPhase{blink_lit, true}, Attention{})) return {};
  // Every frame sends all the display needs.
  unchanged_.drawn(true);
  const bool blink_enabled = display.blink_enabled();
  const bool graphics = display.in_graphics_mode();
  Grid wanted;
  if (graphics) {
    wanted = graphics_grid(display, mode_);
    shown_scrolls_ = display.scrolls();  // the text screen's scrolls are not seen
  } else {
    for (int i = 0; i < Display::kRows * Display::kCols; ++i) {
      const Cell& cell = display.cells()[static_cast<std::size_t>(i)];
      wanted[static_cast<std::size_t>(i)] = shown_cell(cell, blink_enabled, blink_lit);
    }
  }
  std::string body;
  if (!front_valid_) {
    body += "\x1b[0m\x1b[2J";
    front_.fill(Shown{});
    cursor_row_ = cursor_col_ = -1;
    pen_fg_ = pen_bg_ = kUnknown;
    front_valid_ = true;
    shown_scrolls_ = display.scrolls();
  } else {
    body += replay_scrolls(display, wanted);
  }
  for (int row = 0; row < Display::kRows; ++row) {
    for (int col = 0; col < Display::kCols; ++col) {
      const Shown& want = wanted[static_cast<std::size_t>(row * Display::kCols + col)];
      Shown& front = front_[row * Display::kCols + col];
      if (front == want) continue;
      move_to(body, row, col);
      set_pen(body, want.fg, want.bg);
      body += glyphs_[want.ch];
      front = want;
      // Without autowrap the cursor stays on the last column; elsewhere it
      // moves on.
      cursor_col_ = col + 1 < Display::kCols ? col + 1 : -1;
      if (cursor_col_ < 0) cursor_row_ = -1;
    }
  }
  if (graphics) {  // mode 13h has no cursor
    if (!cursor_state_known_ || cursor_shown_) body += "\x1b[?25l";
    cursor_shown_ = false;
  } else {
    move_to(body, display.cursor_row() - 1, display.cursor_col() - 1);
    if (!cursor_state_known_ || !cursor_shown_) body += "\x1b[?25h";
    cursor_shown_ = true;
  }
  cursor_state_known_ = true;
  if (body.empty()) return {};
  return "\x1b[?2026h" + body + "\x1b[?2026l";
}

Renderer::Grid Renderer::graphics_grid(const Display& display, ColourMode mode) {
  Grid grid{};
  const Picture fitted = fit_to_screen(graphics_picture(display));
  for (int row = 0; row < Display::kRows; ++row) {
    for (int col = 0; col < Display::kCols; ++col) {
      const std::size_t upper_at = static_cast<std::size_t>(2 * row) * fitted.width + col;
      const Rgb upper = fitted.pixels[upper_at];
      const Rgb lower = fitted.pixels[upper_at + fitted.width];
      Shown& cell = grid[static_cast<std::size_t>(row * Display::kCols + col)];
      cell.valid = true;
      switch (mode) {
        case ColourMode::truecolor: cell = {kUpperHalfBlock, term_rgb(upper), term_rgb(lower), true}; break;
        case ColourMode::indexed256:
          cell = {kUpperHalfBlock, term_indexed(nearest_xterm256(upper)), term_indexed(nearest_xterm256(lower)), true};
          break;
        case ColourMode::plain16: {
          const HalfBlockCell blocks = half_block_cell(upper, lower);
          cell = {blocks.ch, blocks.attr & 0x0Fu, static_cast<TermColour>(blocks.attr >> 4), true};
          break;
        }
      }
    }
  }
  return grid;
}

std::string final_picture(const Display& display, ColourMode mode, const GlyphSet& glyphs) {
  if (display.in_graphics_mode()) {
    const Renderer::Grid grid = Renderer::graphics_grid(display, mode);
    std::string out;
    for (int row = 0; row < Display::kRows; ++row) {
      for (int col = 0; col < Display::kCols; ++col) {
        const auto& cell = grid[static_cast<std::size_t>(row * Display::kCols + col)];
        out += "\x1b[" + sgr_term_colour(mode, cell.fg, false) + ';' + sgr_term_colour(mode, cell.bg, true) + 'm' +
               glyphs[cell.ch];
      }
      out += "\x1b[0m\r\n";
    }
    return out;
  }
  const auto shows_something = [&display](int row) {
    for (int col = 1; col <= Display::kCols; ++col) {
      const Cell& cell = display.at(row, col);
      const bool blank_glyph = cell.ch == ' ' || cell.ch == 0x00 || cell.ch == 0xFF;
      if (!blank_glyph || ((cell.attr >> 4) & (display.blink_enabled() ? 0x07 : 0x0F)) != 0) return true;
    }
    return false;
  };
  // A cursor at the start of an empty row is where the prompt goes.
  int last_row = display.cursor_col() > 1 ? display.cursor_row() : display.cursor_row() - 1;
  for (int row = Display::kRows; row > last_row; --row) {
    if (shows_something(row)) {
      last_row = row;
      break;
    }
  }
  std::string out;
  for (int row = 1; row <= last_row; ++row) {
    int pen_fg = -1;
    int pen_bg = -1;
    for (int col = 1; col <= Display::kCols; ++col) {
      const Cell& cell = display.at(row, col);
      const int fg = cell.attr & 0x0F;
      const int bg = (cell.attr >> 4) & (display.blink_enabled() ? 0x07 : 0x0F);
      if (fg != pen_fg || bg != pen_bg) {
        out += "\x1b[" + sgr_foreground(mode, fg) + ';' + sgr_background(mode, bg) + 'm';
        pen_fg = fg;
        pen_bg = bg;
      }
      out += glyphs[cell.ch];
    }
    out += "\x1b[0m\r\n";
  }
  return out;
}

}  // namespace lumo
