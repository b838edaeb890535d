/*
 * Draws a display into a buffer of palette indices and reports the rectangle that changed.
 * update() first has take_mode resize the buffer and reset the palette if the mode changed, then
 * goes on to update_text or update_graphics. These compare the display with what was drawn last,
 * by cell or by row, redraw the differences and remember the new state; while drawn_valid_ is
 * false, everything counts as different. copy_rgba turns a rectangle of the indices into colours.
 */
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
      // Copied as bytes, so the leftmost pixel comes first in memory whatever the machine's byte
      // order: 0x81 gives FF, six times 00, FF.
      std::memcpy(&masks[static_cast<std::size_t>(bits)], bytes, 8);
    }
  }
};
const BitMasks kMasks;

// The product repeats the colour in all eight bytes: 0x07 becomes 0x0707070707070707.
constexpr std::uint64_t spread(std::uint8_t colour) { return 0x0101010101010101ULL * colour; }

}  // namespace

PixelRect PixelRect::united(const PixelRect& other) const {
  // An empty rectangle's position must not stretch the result. Otherwise {0, 0, 9, 16} and {18,
  // 16, 9, 16} give {0, 0, 27, 32}.
  if (other.empty()) return *this;
  if (empty()) return other;
  const int left = std::min(x, other.x);
  const int top = std::min(y, other.y);
  return PixelRect{left, top, std::max(x + w, other.x + other.w) - left, std::max(y + h, other.y + other.h) - top};
}

const std::uint8_t* vga_font_of(const Display& display) {
  const std::vector<std::uint8_t>& loaded = display.font_glyphs();
  // Glyphs are looked up by any byte value, so a shorter font would be read past its end.
  if (loaded.size() == 256 * Display::kGlyphBytes) return loaded.data();
  return rom_font().data();
}

bool VgaPicture::has_blinking_cells(const Display& display) {
  // With blinking off, bit 7 belongs to the background colour (see update_text).
  if (!display.blink_enabled() || display.in_graphics_mode()) return false;
  return std::any_of(display.cells().begin(), display.cells().end(),
                     [](const Cell& cell) { return (cell.attr & 0x80) != 0; });
}

Rgb dac_rgb(DacColour colour) {
  // Adding 31 rounds to the nearest: 32 gives 8191 / 63 = 130, where plain division would give
  // 129.
  const auto scale = [](std::uint8_t v) { return static_cast<std::uint8_t>(((v & 63) * 255 + 31) / 63); };
  return Rgb{scale(colour.r), scale(colour.g), scale(colour.b)};
}

VgaPicture::VgaPicture(int cell_width) : cell_width_(cell_width == 8 ? 8 : 9) {
  graphics_ = true;  // so that take_mode sets the text mode up
  take_mode(false);
}

void VgaPicture::take_mode(bool graphics) {
  if (graphics == graphics_) return;
  graphics_ = graphics;
  // graphics_ must be set before this, since width() depends on it.
  pixels_.assign(static_cast<std::size_t>(width()) * kHeight, 0);
  palette_.fill(Rgb{});
  if (!graphics) {
    for (int i = 0; i < 16; ++i) palette_[static_cast<std::size_t>(i)] = vga_rgb(i);
  }
  drawn_valid_ = false;
}

PixelRect VgaPicture::update(const Display& display, VgaPhase phase) {
  take_mode(display.in_graphics_mode());
  return graphics_ ? update_graphics(display) : update_text(display, phase);
}

PixelRect VgaPicture::update_graphics(const Display& display) {
  const std::vector<std::uint8_t>& frame = display.graphics_pixels();
  constexpr int kW = Display::kGraphicsWidth;
  constexpr int kH = Display::kGraphicsHeight;
  if (frame.size() != static_cast<std::size_t>(kW) * kH) return {};
  // A new DAC leaves the indices alone but can change the colour of any pixel, so the whole
  // picture has to be reported.
  if (!drawn_valid_ || display.dac() != drawn_dac_) {
    drawn_dac_ = display.dac();
    for (std::size_t i = 0; i < palette_.size(); ++i) palette_[i] = dac_rgb(drawn_dac_[i]);
    drawn_frame_.clear();  // every pixel again
  }
  // The bounds start inside out, so the first changed row sets them; bottom still at -1 means that
  // no row changed.
  int top = kH, bottom = -1, left = kW, right = -1;
  const bool all = drawn_frame_.size() != frame.size();
  const std::size_t stride = static_cast<std::size_t>(width());
  for (int y = 0; y < kH; ++y) {
    const std::uint8_t* in = frame.data() + static_cast<std::size_t>(y) * kW;
    if (!all && std::memcmp(in, drawn_frame_.data() + static_cast<std::size_t>(y) * kW, kW) == 0) continue;
    // The row is known to differ when it has an earlier copy, so the scans from both ends stop
    // inside it.
    int first = 0, last = kW - 1;
    if (!all) {
      const std::uint8_t* was = drawn_frame_.data() + static_cast<std::size_t>(y) * kW;
      while (in[first] == was[first]) ++first;
      while (in[last] == was[last]) --last;
    }
    std::uint8_t* out = pixels_.data() + static_cast<std::size_t>(2 * y) * stride;
    // Pixel x fills columns 2x and 2x+1 of picture row 2y; the memcpy repeats them on the row
    // below.
    for (int x = first; x <= last; ++x) out[2 * x] = out[2 * x + 1] = in[x];
    std::memcpy(out + stride + 2 * first, out + 2 * first, static_cast<std::size_t>(2 * (last - first + 1)));
    top = std::min(top, y);
    bottom = y;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  drawn_frame_ = frame;
  drawn_valid_ = true;
  if (bottom < 0) return {};
  // A single changed pixel at x 10, y 5 gives {20, 10, 2, 2}.
  return PixelRect{2 * left, 2 * top, 2 * (right - left + 1), 2 * (bottom - top + 1)};
}

PixelRect VgaPicture::update_text(const Display& display, VgaPhase phase) {
  const std::uint8_t* font = vga_font_of(display);
  // Compares the glyphs, not the pointer, so a font changed in place is noticed too.
  if (std::memcmp(font, drawn_font_.data(), drawn_font_.size()) != 0) {
    std::memcpy(drawn_font_.data(), font, drawn_font_.size());
    drawn_valid_ = false;
  }
  const bool blink_enabled = display.blink_enabled();
  // The cursor counts from 1: row 25, column 80 is index 1999.
  const int cursor_index = (display.cursor_row() - 1) * Display::kCols + (display.cursor_col() - 1);
  int top = Display::kRows, bottom = -1, left = Display::kCols, right = -1;
  for (int row = 0; row < Display::kRows; ++row) {
    for (int col = 0; col < Display::kCols; ++col) {
      const int index = row * Display::kCols + col;
      const Cell& cell = display.cells()[static_cast<std::size_t>(index)];
      Drawn want;
      want.ch = cell.ch;
      // Attribute 0x9F has background 1 while blinking is enabled, 9 otherwise.
      want.bg = blink_enabled ? (cell.attr >> 4) & 0x07 : cell.attr >> 4;
      const bool dark = blink_enabled && (cell.attr & 0x80) != 0 && !phase.blink_lit;
      want.fg = dark ? want.bg : cell.attr & 0x0F;
      // Being part of the comparison, this gets the cell the cursor leaves redrawn, which removes
      // the underline.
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
    // memcpy, because a cell 9 pixels wide seldom starts at an address aligned for 64 bits.
    std::memcpy(out, &eight, 8);
    if (cell_width_ == 9) out[8] = (line_drawing && (bits & 0x01)) ? cell.fg : cell.bg;
  }
}

// rect must lie inside the picture, and out needs room for rect.w * rect.h * 4 bytes; the rows
// follow each other without gaps.
void copy_rgba(const VgaPicture& picture, PixelRect rect, std::uint8_t* out) {
  std::array<std::array<std::uint8_t, 4>, 256> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const Rgb rgb = picture.palette()[i];
    palette[i] = {rgb.r, rgb.g, rgb.b, 0xFF};
  }
  for (int y = rect.y; y < rect.y + rect.h; ++y) {
    const std::uint8_t* in = picture.pixels().data() + static_cast<std::size_t>(y) * picture.width() + rect.x;
    for (int x = 0; x < rect.w; ++x, out += 4) std::memcpy(out, palette[in[x]].data(), 4);
  }
}

}  // namespace lumo
