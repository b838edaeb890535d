#pragma once
// A terminal the renderer's bytes are fed to, written by others: libvterm's
// screen. It starts as the real host leaves a terminal (the enter sequence:
// alternate screen, no autowrap), so what it shows is what a reader would
// see, without the renderer's own ideas of what a terminal does.
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/terminal/colours.h"

struct VTerm;
struct VTermScreen;

namespace lumo::test {

// One cell as a terminal shows it. Colours are PC colours 0-15, read as any
// terminal would (16 colours, 256, RGB); -1 is the terminal's default, -2 a
// colour that is no PC colour.
struct TermCell {
  std::string glyph = " ";  // UTF-8
  int fg = -1;
  int bg = -1;
  bool blink = false;
  bool bold = false;
};

class ModelTerminal {
 public:
  ModelTerminal(int cols, int rows);
  ~ModelTerminal();
  ModelTerminal(const ModelTerminal&) = delete;
  ModelTerminal& operator=(const ModelTerminal&) = delete;

  void feed(std::string_view bytes);
  // The reader changes the window's size (the terminal keeps what fits).
  void resize(int cols, int rows);

  int cols() const { return cols_; }
  int rows() const { return rows_; }
  // One row as UTF-8, trailing blanks removed; row 0-based.
  std::string row_text(int row) const;
  // The cursor, 0-based.
  int cursor_row() const;
  int cursor_col() const;
  bool cursor_visible() const { return cursor_visible_; }
  // One cell, 0-based.
  TermCell cell(int row, int col) const;

  // Where the terminal differs from the display as a renderer speaking
  // `mode` would show it, the display's top left at (off_row, off_col)
  // 0-based: glyphs, colours (read back through what `mode` can say),
  // no other attribute, nothing drawn outside, the cursor shown in its
  // place. Empty when they agree; otherwise the first differences.
  std::string difference(const Display& display, ColourMode mode, bool blink_lit, int off_row = 0,
                         int off_col = 0) const;

  // A cell's glyph (UTF-8) and its two colours as a reader sees them: a
  // direct colour as sent, an index of the 256-colour palette in xterm's
  // colours, one of the first 16 (and a default colour) as the PC colour a
  // renderer asks for with it.
  struct RgbCell {
    std::string glyph;
    Rgb fg;
    Rgb bg;
  };
  RgbCell rgb_cell(int row, int col) const;

 private:
  friend struct ModelTerminalCallbacks;

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int cols_;
  int rows_;
  bool cursor_visible_ = true;
};

}  // namespace lumo::test
