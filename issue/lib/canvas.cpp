/*
 * Keeps a screen picture as a grid of cells and turns it into ANSI bytes. Text, fills and single
 * characters all go through put, while pixel keeps its own record of half-cell colours and
 * rebuilds the cell from it after each change. Both write the same cells, so the later call
 * decides what a cell shows. encode_ansi then walks the grid row by row, skips undrawn cells and
 * sends colours only when they change.
 */
#include "issue/lib/canvas.h"

#include <stdexcept>

#include "platform/cp437.h"
#include "platform/pc_colours.h"

namespace lumo::issue {
namespace {

constexpr std::uint8_t kUpperHalf = 0xDF;
constexpr std::uint8_t kLowerHalf = 0xDC;
constexpr std::uint8_t kFullBlock = 0xDB;

// Rows and columns count from 1, so row 2, column 3 gives 80 + 2 = 82. Nothing is checked here:
// callers must test the position first.
int index_of(int row, int col) { return (row - 1) * Canvas::kCols + (col - 1); }

std::string sgr(const ArtCell& cell) {
  // Starting with 0 clears bold and blink left by the cell before. Colours 8-15 are sent as bold
  // plus their low three bits, so 12 becomes ";1" and colour 4.
  std::string out = "\x1b[0";
  if (cell.fg >= 8) out += ";1";
  if (cell.blink) out += ";5";
  out += ";3" + std::to_string(vga_to_sgr_order(cell.fg & 7));
  out += ";4" + std::to_string(vga_to_sgr_order(cell.bg & 7));
  out += "m";
  return out;
}

std::string padded(std::string_view text, std::size_t width) {
  // Longer text is cut, because the fields of the record sit at fixed offsets.
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// A SAUCE record: what art viewers show as title, author and group.
std::string sauce_record(const std::string& title) {
  // The fields add up to 128 bytes, the fixed size of a SAUCE record. Any change in a field's
  // width shifts all that follow.
  std::string out = "SAUCE00";
  out += padded(title, 35);
  out += padded("KaRVoNE", 20);
  out += padded("LuMo", 20);
  out += "19960101";
  out += std::string(4, '\0');  // file size: left 0 (unknown)
  out += '\x01';                // data type: character
  out += '\x01';                // file type: ANSi
  out += '\x50';                // width 80
  out += '\x00';
  out += '\x19';                // height 25
  out += '\x00';
  out += std::string(4, '\0');  // tinfo3, tinfo4
  out += '\0';                  // comments
  out += '\0';                  // flags
  out += std::string(22, '\0');
  return out;
}

}  // namespace

ArtCell& Canvas::at(int row, int col) {
  if (!inside(row, col)) throw std::out_of_range("cell outside the screen");
  return cells_[index_of(row, col)];
}

const ArtCell& Canvas::at(int row, int col) const {
  if (!inside(row, col)) throw std::out_of_range("cell outside the screen");
  return cells_[index_of(row, col)];
}

void Canvas::put(int row, int col, std::uint8_t ch, int fg, int bg, bool blink) {
  // Positions off the screen are dropped without an error, and before the colours are checked.
  // text and fill rely on this for clipping.
  if (!inside(row, col)) return;
  if (fg < 0 || fg > 15 || bg < 0 || bg > 7) throw std::invalid_argument("colour out of range");
  cells_[index_of(row, col)] = ArtCell{ch, fg, bg, blink, true};
}

void Canvas::text(int row, int col, std::string_view utf8, int fg, int bg) {
  const std::string bytes = utf8_to_cp437(utf8);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    put(row, col + static_cast<int>(i), static_cast<std::uint8_t>(bytes[i]), fg, bg);
  }
}

void Canvas::text_centred(int row, std::string_view utf8, int fg, int bg) {
  const auto width = static_cast<int>(utf8_to_cp437(utf8).size());
  // Ten cells start at column 1 + 35 = 36. Text wider than 80 starts left of the screen and loses
  // both ends in put.
  text(row, 1 + (kCols - width) / 2, utf8, fg, bg);
}

void Canvas::fill(int top, int left, int bottom, int right, std::uint8_t ch, int fg, int bg) {
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) put(r, c, ch, fg, bg);
  }
}

void Canvas::pixel(int pixel_row, int col, int colour) {
  // Pixel rows 1 and 2 both give text row 1, 49 and 50 give row 25. Odd pixel rows are upper
  // halves.
  const int row = (pixel_row + 1) / 2;
  if (!inside(row, col) || colour < 0 || colour > 15) return;
  const bool upper = pixel_row % 2 == 1;
  const int cell = index_of(row, col);
  // Stored one higher, since 0 means unset and black is colour 0.
  pixels_[cell * 2 + (upper ? 0 : 1)] = colour + 1;
  const int top = pixels_[cell * 2] - 1;
  const int bottom = pixels_[cell * 2 + 1] - 1;
  // Read before the cell is overwritten below, so a lone half keeps the background that was there.
  const int ground = cells_[cell].drawn ? cells_[cell].bg : 0;
  ArtCell& out = cells_[cell];
  out.drawn = true;
  out.blink = false;
  if (top >= 0 && bottom >= 0) {
    if (top == bottom) {
      out = ArtCell{kFullBlock, top, ground, false, true};
    } else if (bottom < 8) {
      // A background holds only colours 0-7, so the glyph is picked to put a bright half in the
      // foreground. Top 4 over bottom 12 becomes a lower half block, 12 on 4.
      out = ArtCell{kUpperHalf, top, bottom, false, true};
    } else if (top < 8) {
      out = ArtCell{kLowerHalf, bottom, top, false, true};
    } else {
      // Two different bright halves can't both fit: the bottom one falls to its dark form, 14 to
      // 6.
      out = ArtCell{kUpperHalf, top, bottom & 7, false, true};
    }
  } else if (top >= 0) {
    out = ArtCell{kUpperHalf, top, ground, false, true};
  } else {
    out = ArtCell{kLowerHalf, bottom, ground, false, true};
  }
}

void Canvas::copy_rows(const Canvas& other, int top, int bottom) {
  for (int r = top; r <= bottom; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      // Only cells are copied, not half-block pixels, so a later pixel call here doesn't know the
      // copied halves. at throws for rows outside 1-25.
      if (other.at(r, c).drawn) cells_[index_of(r, c)] = other.at(r, c);
    }
  }
}

std::string encode_ansi(const Canvas& canvas, const AnsiOptions& options) {
  std::string out = "\x1b[0m";
  // Never equal to what sgr returns, which names both colours, so the first drawn cell sends its
  // attributes.
  std::string current = "\x1b[0m";
  for (int row = 1; row <= Canvas::kRows; ++row) {
    int col = 1;
    while (col <= Canvas::kCols) {
      if (!canvas.at(row, col).drawn) {
        ++col;
        continue;
      }
      // One cursor move per run is enough, as each character moves the cursor on by one.
      out += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
      while (col <= Canvas::kCols && canvas.at(row, col).drawn) {
        if (row == Canvas::kRows && col == Canvas::kCols) {
          throw std::logic_error("art may not write the last cell of row 25: the screen would scroll");
        }
        const ArtCell& cell = canvas.at(row, col);
        const std::string attributes = sgr(cell);
        if (attributes != current) {
          out += attributes;
          current = attributes;
        }
        // Codes below 20h would act as control characters, so they go out as blanks.
        out.push_back(static_cast<char>(cell.ch == 0x1A || cell.ch == 0x1B || cell.ch < 0x20 ? ' ' : cell.ch));
        ++col;
      }
    }
  }
  out += "\x1b[0m";
  out += "\x1b[" + std::to_string(options.final_row) + ";" + std::to_string(options.final_col) + "H";
  if (!options.sauce_title.empty()) {
    // 1Ah marks the end of the text for DOS, which keeps the record behind it from being shown.
    out += '\x1a';
    out += sauce_record(options.sauce_title);
  }
  return out;
}

}  // namespace lumo::issue
