#pragma once
// An 80x25 picture of code page 437 cells for the issue's art, and its
// encoding as an ANSI file: every run of drawn cells is placed with
// ESC[row;colH, colours set with ESC[0;1;5;3x;4xm, nothing scrolls.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumo::issue {

struct ArtCell {
  std::uint8_t ch = ' ';
  int fg = 7;        // 0-15
  int bg = 0;        // 0-7
  bool blink = false;
  bool drawn = false;  // only drawn cells go into the file
};

class Canvas {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  ArtCell& at(int row, int col);
  const ArtCell& at(int row, int col) const;
  bool inside(int row, int col) const { return row >= 1 && row <= kRows && col >= 1 && col <= kCols; }

  void put(int row, int col, std::uint8_t ch, int fg, int bg, bool blink = false);
  // UTF-8 text (box and block characters as Unicode), one cell per character.
  void text(int row, int col, std::string_view utf8, int fg, int bg);
  void text_centred(int row, std::string_view utf8, int fg, int bg);
  void fill(int top, int left, int bottom, int right, std::uint8_t ch, int fg, int bg);

  // A pixel of the half-block layer: pixel rows 1-50, two to a text row.
  // The cell becomes ▀, ▄ or █ in the colours of its two pixels; an unset
  // half shows the cell's background.
  void pixel(int pixel_row, int col, int colour);

  // Copies the drawn cells of rows top..bottom of another canvas.
  void copy_rows(const Canvas& other, int top, int bottom);

 private:
  std::array<ArtCell, kRows * kCols> cells_{};
  std::array<int, kRows * kCols * 2> pixels_{};  // 0 unset, else colour + 1
};

struct AnsiOptions {
  int final_row = 1;  // where the cursor is left
  int final_col = 1;
  std::string sauce_title;  // empty: no SAUCE record after the 1Ah
};

std::string encode_ansi(const Canvas& canvas, const AnsiOptions& options);

}  // namespace lumo::issue
