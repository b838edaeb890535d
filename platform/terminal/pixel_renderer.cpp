#include "platform/terminal/pixel_renderer.h"

#include <algorithm>
#include <cstring>

#include "platform/terminal/kitty_graphics.h"
#include "platform/terminal/sixel.h"

namespace lumo {
namespace {

constexpr CellRect kWholeScreen{0, 0, Display::kRows, Display::kCols};
// Image ids above the query's own (31) and below kitty's 32-bit limit.
constexpr std::uint32_t kFirstImageId = 100;

void append_move(std::string& out, int row, int col) {
  out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(col + 1) + 'H';
}

}  // namespace

PixelRenderer::PixelRenderer(PixelMode mode, CellPixels cell)
    : mode_(mode), cell_(cell), picture_(vga_cell_width_for(cell)), next_id_(kFirstImageId) {}

void PixelRenderer::set_terminal_size(int cols, int rows) {
  const int row = std::max(0, (rows - Display::kRows) / 2), col = std::max(0, (cols - Display::kCols) / 2);
  if (row == origin_row_ && col == origin_col_ && rows == terminal_rows_) return;
  origin_row_ = row;
  origin_col_ = col;
  terminal_rows_ = rows;
  invalidate();
}

void PixelRenderer::invalidate() { sent_valid_ = false; }

std::vector<CellRect> PixelRenderer::changed_rects(const std::vector<std::uint8_t>& before,
                                                   const std::vector<std::uint8_t>& after, int cell_width,
                                                   PixelRect within) {
  std::vector<CellRect> rects;
  if (within.empty()) return rects;
  const int width = cell_width * Display::kCols;
  const int first_row = within.y / VgaPicture::kCellHeight;
  const int last_row = (within.y + within.h - 1) / VgaPicture::kCellHeight;
  const int first_col = within.x / cell_width;
  const int last_col = (within.x + within.w - 1) / cell_width;
  for (int row = first_row; row <= last_row; ++row) {
    int left = Display::kCols, right = -1;
    for (int col = first_col; col <= last_col; ++col) {
      for (int line = 0; line < VgaPicture::kCellHeight; ++line) {
        const std::size_t at = static_cast<std::size_t>(row * VgaPicture::kCellHeight + line) * width +
                               static_cast<std::size_t>(col * cell_width);
        if (std::memcmp(before.data() + at, after.data() + at, static_cast<std::size_t>(cell_width)) != 0) {
          left = std::min(left, col);
          right = std::max(right, col);
          break;
        }
      }
    }
    if (right < 0) continue;
    const CellRect line{row, left, 1, right - left + 1};
    // A row joins the rectangle above when they touch and overlap in columns
    // and the union wastes no more than a row's worth of unchanged cells.
    if (!rects.empty()) {
      CellRect& last = rects.back();
      const int union_left = std::min(last.col, line.col);
      const int union_right = std::max(last.col + last.cols, line.col + line.cols);
      const int waste = (last.rows + 1) * (union_right - union_left) - last.rows * last.cols - line.cols;
      if (last.row + last.rows == row && line.col < last.col + last.cols && last.col < line.col + line.cols &&
          waste <= Display::kCols) {
        last = CellRect{last.row, union_left, last.rows + 1, union_right - union_left};
        continue;
      }
    }
    rects.push_back(line);
  }
  return rects;
}

bool PixelRenderer::phase_edges_matter(const Display& display) {
  if (VgaPicture::has_blinking_cells(display)) return true;
  const int row = display.cursor_row() - 1, col = display.cursor_col() - 1;
  if (row < 0 || row >= Display::kRows || col < 0 || col >= Display::kCols) return false;
  const Cell& cell = display.cells()[static_cast<std::size_t>(row * Display::kCols + col)];
  const int fg = cell.attr & 0x0F;
  const int bg = display.blink_enabled() ? (cell.attr >> 4) & 0x07 : cell.attr >> 4;
  if (fg == bg) return false;
  // The underline shows unless the glyph already fills its rows (the ninth
  // column is background but for the line-drawing bytes).
  const std::uint8_t* glyph = vga_font_of(display) + cell.ch * Display::kGlyphBytes;
  const bool line_drawing = cell.ch >= 0xC0 && cell.ch <= 0xDF;
  for (int line = VgaPicture::kCursorTop; line <= VgaPicture::kCursorBottom; ++line) {
    if (glyph[line] != 0xFF || !line_drawing) return true;
  }
  return false;
}

void PixelRenderer::send_rect(std::string& out, CellRect rect) {
  const IndexedImage image = scale_cells(picture_, rect, cell_);
  const int top_row = origin_row_ + rect.row, left_col = origin_col_ + rect.col;
  append_move(out, top_row, left_col);
  if (mode_ == PixelMode::sixel) {
    out += encode_sixel(image);
    if (top_row + rect.rows >= terminal_rows_) {
      // An image on the terminal's last row scrolls the screen up a row
      // (as DEC's terminals did, and xterm does even with mode 8452): a
      // reverse index at the top brings it all back down, and the row
      // that went off the top is drawn again.
      out += "\x1b[H\x1bM";
      if (origin_row_ == 0) send_rect(out, CellRect{0, 0, 1, Display::kCols});
    }
    return;
  }
  const std::uint32_t id = next_id_++;
  out += kitty_show(image, id);
  // What the new image covers needs no image of its own any more.
  std::erase_if(placed_, [&](const Placed& old) {
    if (!rect.contains(old.cells)) return false;
    out += kitty_delete(old.id);
    return true;
  });
  placed_.push_back(Placed{id, rect});
}

std::string PixelRenderer::frame(const Display& display, VgaPhase phase) {
  std::string out;
  bool whole = !sent_valid_ || placed_.size() > kMaxKittyImages;
  if (whole) picture_.invalidate();
  const PixelRect changed = picture_.update(display, phase);
  whole = whole || sent_.size() != picture_.pixels().size();  // text mode to mode 13h or back
  if (!whole && changed.empty()) return out;
  out += "\x1b[?2026h";
  if (!sent_valid_) {
    if (mode_ == PixelMode::kitty && !placed_.empty()) out += kitty_delete_all();
    placed_.clear();
    out += "\x1b[0m\x1b[2J";  // the cells around the picture, too
  }
  if (whole) {
    send_rect(out, kWholeScreen);
  } else {
    for (const CellRect& rect : changed_rects(sent_, picture_.pixels(), picture_.width() / Display::kCols, changed)) {
      send_rect(out, rect);
    }
  }
  sent_ = picture_.pixels();
  sent_valid_ = true;
  out += "\x1b[?2026l";
  return out;
}

std::string PixelRenderer::removal() {
  std::string out;
  if (mode_ == PixelMode::kitty && !placed_.empty()) out = kitty_delete_all();
  placed_.clear();
  sent_valid_ = false;
  return out;
}

}  // namespace lumo
