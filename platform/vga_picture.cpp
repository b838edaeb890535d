#include "platform/vga_picture.h"

#include <algorithm>
#include <cstring>

#include "platform/pc_colours.h"
#include "platform/rom_font.h"

namespace lumo {
namespace {

// For each glyph byte, 8 pixels of 0xFF where its bits are set, leftmost
// first in memory.
struct BitMasks {
  std::array<std::uint64_t, 256> masks{};
  BitMasks() {
    for (int bits = 0; bits < 256; ++bits) {
      std::uint8_t bytes[8];
      for (int col = 0; col < 8; ++col) bytes[col] = (bits & (0x80 >> col)) ? 0xFF : 0x00;
      std::memcpy(&masks[static_cast<std::size_t>(bits)], bytes, 8);
    }
  }
};
const BitMasks kMasks;

constexpr std::uint64_t spread(std::uint8_t colour) { return 0x0101010101010101ULL * colour; }

}  // namespace

PixelRect PixelRect::united(const PixelRect& other) const {
  if (other.empty()) return *this;
  if (empty()) return other;
  const int left = std::min(x, other.x);
  const int top = std::min(y, other.y);
  return PixelRect{left, top, std::max(x + w, other.x + other.w) - left, std::max(y + h, other.y + other.h) - top};
}

const std::uint8_t* vga_font_of(const Display& display) {
  const std::vector<std::uint8_t>& loaded = display.font_glyphs();
  if (loaded.size() == 256 * Display::kGlyphBytes) return loaded.data();
  return rom_font().data();
}

bool VgaPicture::has_blinking_cells(const Display& display) {
  if (!display.blink_enabled()) return false;
  return std::any_of(display.cells().begin(), display.cells().end(),
                     [](const Cell& cell) { return (cell.attr & 0x80) != 0; });
}

VgaPicture::VgaPicture(int cell_width)
    : cell_width_(cell_width == 8 ? 8 : 9), pixels_(static_cast<std::size_t>(cell_width_) * Display::kCols * kHeight) {}

PixelRect VgaPicture::update(const Display& display, VgaPhase phase) {
  const std::uint8_t* font = vga_font_of(display);
  if (std::memcmp(font, drawn_font_.data(), drawn_font_.size()) != 0) {
    std::memcpy(drawn_font_.data(), font, drawn_font_.size());
    drawn_valid_ = false;
  }
  const bool blink_enabled = display.blink_enabled();
  const int cursor_index = (display.cursor_row() - 1) * Display::kCols + (display.cursor_col() - 1);
  int top = Display::kRows, bottom = -1, left = Display::kCols, right = -1;
  for (int row = 0; row < Display::kRows; ++row) {
    for (int col = 0; col < Display::kCols; ++col) {
      const int index = row * Display::kCols + col;
      const Cell& cell = display.cells()[static_cast<std::size_t>(index)];
      Drawn want;
      want.ch = cell.ch;
      want.bg = blink_enabled ? (cell.attr >> 4) & 0x07 : cell.attr >> 4;
      const bool dark = blink_enabled && (cell.attr & 0x80) != 0 && !phase.blink_lit;
      want.fg = dark ? want.bg : cell.attr & 0x0F;
      want.cursor = index == cursor_index && phase.cursor_lit;
      Drawn& drawn = drawn_[static_cast<std::size_t>(index)];
      if (drawn_valid_ && drawn == want) continue;
      drawn = want;
      draw_cell(row, col, want, font);
      if (want.cursor) {  // in the cell's foreground, even while the cell is dark
        const std::uint8_t cursor_colour = cell.attr & 0x0F;
        for (int line = kCursorTop; line <= kCursorBottom; ++line) {
          std::uint8_t* out = pixels_.data() + static_cast<std::size_t>(row * kCellHeight + line) * width() +
                              static_cast<std::size_t>(col * cell_width_);
          std::memset(out, cursor_colour, static_cast<std::size_t>(cell_width_));
        }
      }
      top = std::min(top, row);
      bottom = std::max(bottom, row);
      left = std::min(left, col);
      right = std::max(right, col);
    }
  }
  drawn_valid_ = true;
  if (bottom < 0) return {};
  return PixelRect{left * cell_width_, top * kCellHeight, (right - left + 1) * cell_width_,
                   (bottom - top + 1) * kCellHeight};
}

void VgaPicture::draw_cell(int row, int col, const Drawn& cell, const std::uint8_t* font) {
  const std::uint8_t* glyph = font + cell.ch * Display::kGlyphBytes;
  const bool line_drawing = cell.ch >= 0xC0 && cell.ch <= 0xDF;
  const std::uint64_t fg = spread(cell.fg), bg = spread(cell.bg);
  const std::size_t stride = static_cast<std::size_t>(width());
  std::uint8_t* out = pixels_.data() + static_cast<std::size_t>(row * kCellHeight) * stride +
                      static_cast<std::size_t>(col * cell_width_);
  for (int line = 0; line < kCellHeight; ++line, out += stride) {
    const std::uint8_t bits = glyph[line];
    const std::uint64_t mask = kMasks.masks[bits];
    const std::uint64_t eight = (fg & mask) | (bg & ~mask);
    std::memcpy(out, &eight, 8);
    if (cell_width_ == 9) out[8] = (line_drawing && (bits & 0x01)) ? cell.fg : cell.bg;
  }
}

void copy_rgba(const VgaPicture& picture, PixelRect rect, std::uint8_t* out) {
  std::array<std::array<std::uint8_t, 4>, 16> palette{};
  for (int i = 0; i < 16; ++i) {
    const Rgb rgb = vga_rgb(i);
    palette[static_cast<std::size_t>(i)] = {rgb.r, rgb.g, rgb.b, 0xFF};
  }
  for (int y = rect.y; y < rect.y + rect.h; ++y) {
    const std::uint8_t* in = picture.pixels().data() + static_cast<std::size_t>(y) * picture.width() + rect.x;
    for (int x = 0; x < rect.w; ++x, out += 4) std::memcpy(out, palette[in[x] & 15].data(), 4);
  }
}

}  // namespace lumo
