#pragma once
// The VGA picture cut into what a pixel terminal is sent: whole cells of
// the 80x25 screen, each scaled from the card's 9x16 (or 8x16) to the
// terminal's cell size in pixels, nearest pixel, so every edge stays sharp.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/vga_picture.h"

namespace lumo {

// A terminal cell in pixels; 0 when the terminal did not say.
struct CellPixels {
  int width = 0;
  int height = 0;
  bool known() const { return width > 0 && height > 0; }
  bool operator==(const CellPixels&) const = default;
};

// A rectangle of the 80x25 screen in cells, 0-based.
struct CellRect {
  int row = 0;
  int col = 0;
  int rows = 0;
  int cols = 0;
  bool empty() const { return rows <= 0 || cols <= 0; }
  bool contains(const CellRect& other) const {
    return other.row >= row && other.col >= col && other.row + other.rows <= row + rows &&
           other.col + other.cols <= col + cols;
  }
  bool operator==(const CellRect&) const = default;
};

// Indices into the picture's palette (the 16 text colours, or mode 13h's
// DAC), row by row.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::array<Rgb, 256> palette{};
  int colours = 256;  // every index is below this: 16 for the text modes' pictures
};

// The VGA cell width that scales to the terminal's in whole steps where one
// does: 8 (640 pixels) when the cell is a multiple of 8 wide but not of 9,
// else 9 (720, the card's own).
int vga_cell_width_for(CellPixels cell);

// The lines (columns or rows) of a picture cell of vga_size that a terminal
// cell of size pixels shows, one per pixel: the line under each pixel's
// centre, of those left where blank_first's lines, in that order, are left
// out while the cell is smaller than the picture's. A glyph then loses the
// lines it leaves blank before a stroke: in 7x14 cells an E keeps its
// bottom bar, and in xterm's 6x13 its top one, which the centres lost.
std::vector<int> cell_lines(int size, int vga_size, std::initializer_list<int> blank_first);

// The cells of rect, each picture cell (a 80th of the picture's width, a
// 25th of its height: mode 13h too) scaled to cell: a picture pixel per
// terminal pixel (cell_lines: the one under its centre, in a smaller cell
// of those the glyphs light).
IndexedImage scale_cells(const VgaPicture& picture, CellRect rect, CellPixels cell);

}  // namespace lumo
