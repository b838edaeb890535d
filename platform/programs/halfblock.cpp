/*
 * Reduces a true-colour picture to text cells that each show two pixels, one above the other.
 * fit_to_screen scales the picture into an 80x50 buffer through average, half_block_cell chooses a
 * glyph and attribute for each vertical pair, and draw_half_blocks writes the results to the
 * display. graphics_picture supplies input for that path by turning the mode 13h frame into a
 * Picture. Apart from the palette table, built on first use, nothing is kept between calls.
 */
#include "platform/programs/halfblock.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/display.h"
#include "platform/vga_picture.h"

namespace lumo {

namespace {

constexpr std::uint8_t kUpperHalf = 0xDF;
constexpr std::uint8_t kLowerHalf = 0xDC;
constexpr std::uint8_t kFullBlock = 0xDB;

// Squared distance is enough because errors are only added and compared. The largest value is 3 *
// 255 * 255 = 195075, so the sum of two still fits an int.
int distance(Rgb a, Rgb b) {
  const int dr = a.r - b.r;
  const int dg = a.g - b.g;
  const int db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

// Area-weighted average of the source pixels under the rectangle
// [x0,x1) x [y0,y1) in source coordinates.
Rgb average(const Picture& src, double x0, double x1, double y0, double y1) {
  double r = 0, g = 0, b = 0, total = 0;
  // Rounding in the caller's multiplication can put x1 or y1 a hair past the edge; the cap keeps
  // the loops inside the picture.
  const int ix_end = std::min(src.width, static_cast<int>(std::ceil(x1)));
  const int iy_end = std::min(src.height, static_cast<int>(std::ceil(y1)));
  for (int iy = static_cast<int>(y0); iy < iy_end; ++iy) {
    // Weight is the overlap with the rectangle: for x from 1.25 to 2.5, pixel 1 counts 0.75 and
    // pixel 2 counts 0.5.
    const double wy = std::min<double>(iy + 1, y1) - std::max<double>(iy, y0);
    if (wy <= 0) continue;
    for (int ix = static_cast<int>(x0); ix < ix_end; ++ix) {
      const double wx = std::min<double>(ix + 1, x1) - std::max<double>(ix, x0);
      if (wx <= 0) continue;
      const Rgb p = src.pixels[static_cast<std::size_t>(iy) * src.width + ix];
      const double w = wx * wy;
      r += p.r * w;
      g += p.g * w;
      b += p.b * w;
      total += w;
    }
  }
  if (total <= 0) return {};
  auto channel = [total](double sum) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(sum / total), 0L, 255L));
  };
  return {channel(r), channel(g), channel(b)};
}

}  // namespace

const std::array<Rgb, 16>& vga_palette() {
  static const std::array<Rgb, 16> kPalette = [] {
    std::array<Rgb, 16> palette{};
    for (int c = 0; c < 16; ++c) palette[static_cast<std::size_t>(c)] = vga_rgb(c);
    return palette;
  }();
  return kPalette;
}

Picture fit_to_screen(const Picture& picture) {
  Picture out;
  out.width = kHalfBlockWidth;
  out.height = kHalfBlockHeight;
  out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, Rgb{});
  // The size check is what makes the indexing in average valid; a picture that fails it comes out
  // as a black screen.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
    return out;
  }
  // The smaller ratio lets both sides fit, and it also enlarges small pictures. 320x100 gives
  // min(0.25, 0.5), so 80x25 with 12 black rows above and 13 below.
  const double scale = std::min(static_cast<double>(kHalfBlockWidth) / picture.width,
                                static_cast<double>(kHalfBlockHeight) / picture.height);
  // Very flat or narrow pictures could round to zero, which would divide by zero below: 1000x1
  // scales to a height of 0.08 and is kept at 1.
  const int fit_w = std::clamp(static_cast<int>(std::lround(picture.width * scale)), 1,
                               kHalfBlockWidth);
  const int fit_h = std::clamp(static_cast<int>(std::lround(picture.height * scale)), 1,
                               kHalfBlockHeight);
  const int left = (kHalfBlockWidth - fit_w) / 2;
  const int top = (kHalfBlockHeight - fit_h) / 2;
  const double step_x = static_cast<double>(picture.width) / fit_w;
  const double step_y = static_cast<double>(picture.height) / fit_h;
  for (int y = 0; y < fit_h; ++y) {
    for (int x = 0; x < fit_w; ++x) {
      out.pixels[static_cast<std::size_t>(top + y) * out.width + left + x] =
          average(picture, x * step_x, (x + 1) * step_x, y * step_y, (y + 1) * step_y);
    }
  }
  return out;
}

HalfBlockCell half_block_cell(Rgb upper, Rgb lower) {
  const auto& palette = vga_palette();
  std::array<int, 16> upper_error{};
  std::array<int, 16> lower_error{};
  for (int c = 0; c < 16; ++c) {
    upper_error[c] = distance(upper, palette[c]);
    lower_error[c] = distance(lower, palette[c]);
  }
  // The halves' errors are independent, so the pairs are tried from two tables. On a tie the first
  // pair found stays.
  int best = std::numeric_limits<int>::max();
  int best_upper = 0;
  int best_lower = 0;
  for (int u = 0; u < 16; ++u) {
    for (int l = 0; l < 16; ++l) {
      // A cell has one colour 0-15 and one 0-7 (the background), unless
      // both halves share one colour, which a full block or a blank shows.
      if (u != l && u >= 8 && l >= 8) continue;
      const int error = upper_error[u] + lower_error[l];
      if (error < best) {
        best = error;
        best_upper = u;
        best_lower = l;
      }
    }
  }
  const auto u = static_cast<std::uint8_t>(best_upper);
  const auto l = static_cast<std::uint8_t>(best_lower);
  // One colour for both halves: 0-7 fits the background, so a blank will do; 8-15 is possible only
  // as foreground and needs the full block.
  if (u == l) {
    if (u < 8) return {' ', static_cast<std::uint8_t>(u << 4 | u)};
    return {kFullBlock, u};
  }
  if (l < 8) return {kUpperHalf, static_cast<std::uint8_t>(l << 4 | u)};
  // Here l is 8 or more, so the search has ensured that u is below 8 and can be the background.
  // Upper 1 and lower 14 give 0xDC with attribute 0x1E.
  return {kLowerHalf, static_cast<std::uint8_t>(u << 4 | l)};
}

void draw_half_blocks(Display& display, const Picture& picture) {
  const Picture fitted = fit_to_screen(picture);
  for (int row = 1; row <= Display::kRows; ++row) {
    for (int col = 1; col <= Display::kCols; ++col) {
      // Text row r covers pixel rows 2(r-1) and the one below: row 1, column 1 takes pixels 0 and
      // 80.
      const std::size_t upper = static_cast<std::size_t>(2 * (row - 1)) * fitted.width + col - 1;
      const HalfBlockCell cell =
          half_block_cell(fitted.pixels[upper], fitted.pixels[upper + fitted.width]);
      display.put(row, col, cell.ch, cell.attr);
    }
  }
}

Picture graphics_picture(const Display& display) {
  Picture picture;
  const std::vector<std::uint8_t>& frame = display.graphics_pixels();
  if (frame.empty()) return picture;
  std::array<Rgb, 256> colours{};
  // The 256 DAC entries are converted once, so each pixel afterwards costs only a lookup.
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = dac_rgb(display.dac()[i]);
  picture.width = Display::kGraphicsWidth;
  picture.height = Display::kGraphicsHeight;
  picture.pixels.reserve(frame.size());
  for (const std::uint8_t pixel : frame) picture.pixels.push_back(colours[pixel]);
  return picture;
}

}  // namespace lumo
