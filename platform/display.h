#pragma once
// The PC's 80x25 colour text screen: what video memory and the CRT
// controller hold. Rows and columns count from 1, as the programs see them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumo {

// One cell as video memory holds it. attr = background * 16 + foreground,
// +128 for a blinking cell.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class Display {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  static constexpr int kGlyphBytes = 16;  // 8x16 glyphs, one byte per pixel row

  Display();

  Cell& at(int row, int col) { return cells_[index(row, col)]; }
  const Cell& at(int row, int col) const { return cells_[index(row, col)]; }
  void put(int row, int col, std::uint8_t ch, std::uint8_t attr);
  // A character only: the cell keeps its attribute (the BIOS teletype).
  void put_char(int row, int col, std::uint8_t ch);
  // Cells from `col` on in one attribute (at most to column 80).
  void put_run(int row, int col, std::string_view bytes, std::uint8_t attr);

  // The last column written on the row since it was last blanked, 0 for
  // none: a host that writes rows as lines keeps the blanks a program wrote
  // at a line's end and leaves out those it never wrote.
  int written_extent(int row) const { return written_extent_[static_cast<std::size_t>(row - 1)]; }

  // Scrolls rows top..bottom up by one; the freed bottom row is blank in fill_attr.
  void scroll_up(int top, int bottom, std::uint8_t fill_attr);
  // Blanks rows top..bottom (all 80 columns) in attr.
  void clear_rows(int top, int bottom, std::uint8_t attr);

  // The hardware cursor, shared by everything that writes to the screen.
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  void set_hardware_cursor(int row, int col);

  // The font slot: "" is the ROM font; otherwise the code fon.com loaded
  // ("med", "ROM" ...) and its 256 glyphs of 16 bytes.
  const std::string& font_name() const { return font_name_; }
  const std::vector<std::uint8_t>& font_glyphs() const { return font_glyphs_; }
  void load_font(std::string name, std::vector<std::uint8_t> glyphs);

  // What "mode co80" does: all cells blank in 7 on 0, cursor home, the ROM
  // font back, blinking on.
  void mode_reset();

  // Bit 7 of the attribute blinks (true) or selects bright backgrounds.
  bool blink_enabled() const { return blink_enabled_; }
  void set_blink_enabled(bool on) {
    blink_enabled_ = on;
    ++generation_;
  }

  // Rises with every change, so a renderer can skip an unchanged screen.
  std::uint64_t generation() const { return generation_; }
  void touch() { ++generation_; }

  const std::array<Cell, kRows * kCols>& cells() const { return cells_; }

  // The last scrolls of scroll_up, for a renderer that moves what a terminal
  // shows instead of sending the rows again. scroll(n) for n from
  // scrolls() - kScrollLog (or 0) to scrolls() - 1.
  struct Scroll {
    int top = 1;
    int bottom = kRows;
    std::uint8_t fill_attr = 0x07;
  };
  static constexpr std::uint64_t kScrollLog = 32;
  std::uint64_t scrolls() const { return scrolls_; }
  Scroll scroll(std::uint64_t n) const { return scroll_log_[n % kScrollLog]; }

  // Readable dump: 25 lines of glyphs (UTF-8), a line "--", 25 lines of 160
  // hex digits (each cell's attribute), then "cursor ROW COLUMN".
  std::string dump() const;
  // Just the 25 glyph lines, trailing blanks kept.
  std::string text() const;
  // One row's glyphs as UTF-8 (columns from..to).
  std::string row_text(int row, int from = 1, int to = kCols) const;

 private:
  static int index(int row, int col) { return (row - 1) * kCols + (col - 1); }

  void note_written(int row, int last_col);

  std::array<Cell, kRows * kCols> cells_{};
  std::array<int, kRows> written_extent_{};
  int cursor_row_ = 1;
  int cursor_col_ = 1;
  std::string font_name_;
  std::vector<std::uint8_t> font_glyphs_;
  bool blink_enabled_ = true;
  std::uint64_t generation_ = 0;
  std::array<Scroll, kScrollLog> scroll_log_{};
  std::uint64_t scrolls_ = 0;
};

}  // namespace lumo
