/*
 * Reshapes 8x16 bitmaps, mostly through two bounds-checked accessors: reading outside the cell
 * gives dark and writing there does nothing, so loops can probe neighbours without edge tests. The
 * operations decide on the untouched input and write to a separate result, so a pixel added or cut
 * on the way does not influence later decisions.
 */
#include "issue/fonts/glyph_ops.h"

#include <algorithm>

namespace lumo::fonts {
namespace {

// Callers check that (x, y) is lit first, as the count takes that pixel for granted. Both walks
// end at the cell edge, where lit turns false.
int vertical_run(const Glyph& g, int x, int y) {
  int top = y, bottom = y;
  while (lit(g, x, top - 1)) --top;
  while (lit(g, x, bottom + 1)) ++bottom;
  return bottom - top + 1;
}

}  // namespace

bool lit(const Glyph& g, int x, int y) {
  if (x < 0 || x > 7 || y < 0 || y > 15) return false;
  return (g[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
}

void set(Glyph& g, int x, int y, bool on) {
  if (x < 0 || x > 7 || y < 0 || y > 15) return;
  const auto bit = static_cast<std::uint8_t>(0x80 >> x);
  auto& row = g[static_cast<std::size_t>(y)];
  row = on ? static_cast<std::uint8_t>(row | bit) : static_cast<std::uint8_t>(row & ~bit);
}

Glyph thicken_stems(const Glyph& g, int min_run) {
  Glyph out = g;
  // Column 7 is left out because it has no right neighbour. With min_run 3, a bar one row high has
  // runs of 1 and stays thin.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 7; ++x)
      if (lit(g, x, y) && vertical_run(g, x, y) >= min_run) set(out, x + 1, y);
  return out;
}

Glyph add_serifs(const Glyph& g, int reach, int min_run) {
  Glyph out = g;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (!lit(g, x, y) || vertical_run(g, x, y) < min_run) continue;
      // At most one of the two holds, since they want opposite states of the row below; a lone
      // pixel has neither.
      const bool top_end = !lit(g, x, y - 1) && lit(g, x, y + 1);
      const bool bottom_end = !lit(g, x, y + 1) && lit(g, x, y - 1);
      if (!top_end && !bottom_end) continue;
      const int beyond = top_end ? y - 1 : y + 1;
      const int inward = top_end ? y + 1 : y - 1;
      // A free end: nothing beyond it, and the stem does not bend away there.
      if (lit(g, x - 1, beyond) || lit(g, x + 1, beyond)) continue;
      if (lit(g, x - 1, inward) && lit(g, x + 1, inward)) continue;
      // A stem two pixels wide gets its serif from its outer columns.
      const bool pair_left = lit(g, x - 1, y) && vertical_run(g, x - 1, y) >= min_run;
      // The side facing the stem's other column gets no serif, so a pair grows outwards only.
      const bool pair_right = lit(g, x + 1, y) && vertical_run(g, x + 1, y) >= min_run;
      for (int step = 1; step <= reach; ++step) {
        // A serif pixel is skipped where the row inward is already lit, so it does not fill the
        // corner against a neighbouring stroke.
        if (!pair_left && !lit(g, x - step, inward)) set(out, x - step, y);
        if (!pair_right && !lit(g, x + step, inward)) set(out, x + step, y);
      }
    }
  }
  return out;
}

Glyph shift(const Glyph& g, int dx, int dy) {
  Glyph out{};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      if (lit(g, x, y)) set(out, x + dx, y + dy);
  return out;
}

int right_column(const Glyph& g) {
  std::uint8_t all = 0;
  for (auto row : g) all |= row;
  for (int x = 7; x >= 0; --x)
    if (all & (0x80 >> x)) return x;
  return -1;
}

namespace {

// Starts inverted, so right < left after the scan means that no pixel was lit.
struct SlantSpan {
  int left = 99;
  int right = -99;
};

// How far row y moves (floor division, also below the base line).
int slant_offset(int y, int rows_per_px, int base_row) {
  const int above = base_row - y;
  // Plain division rounds towards zero, which would leave rows just below the base line unmoved.
  // With rows_per_px 4 and base_row 12, row 4 gives 8 / 4 = 2 and row 13 gives -((1 + 3) / 4) =
  // -1.
  return above >= 0 ? above / rows_per_px : -((-above + rows_per_px - 1) / rows_per_px);
}

// Columns the glyph's pixels reach once slanted.
SlantSpan slant_span(const Glyph& g, int rows_per_px, int base_row) {
  SlantSpan span;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      if (lit(g, x, y)) {
        span.left = std::min(span.left, x + slant_offset(y, rows_per_px, base_row));
        span.right = std::max(span.right, x + slant_offset(y, rows_per_px, base_row));
      }
  return span;
}

}  // namespace

Glyph slant(const Glyph& g, int rows_per_px, int base_row) {
  int k = rows_per_px;
  // Raising k flattens the slant until the span fits 8 columns or k reaches 16.
  SlantSpan span = slant_span(g, k, base_row);
  while (span.right - span.left > 7 && k < 16) span = slant_span(g, ++k, base_row);
  if (span.right < span.left) return g;
  int dx = 0;  // keep the glyph where it was, unless it leaves the cell
  // A span of 3 to 9 gives dx = -2 and lands on columns 1 to 7. The left edge is tested last, so
  // it wins.
  if (span.right + dx > 7) dx = 7 - span.right;
  if (span.left + dx < 0) dx = -span.left;
  Glyph out{};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      if (lit(g, x, y)) set(out, x + slant_offset(y, k, base_row) + dx, y);
  return out;
}


// Capital rows outside 2-11 are dropped and output rows outside 5-11 stay dark, which leaves room
// for an accent above.
Glyph small_capital(const Glyph& capital) {
  // Pairs of rows merge, so bars on any row survive.
  constexpr int kFrom[7][2] = {{2, 2}, {3, 4}, {5, 5}, {6, 7}, {8, 8}, {9, 10}, {11, 11}};
  Glyph out{};
  for (int t = 0; t < 7; ++t)
    out[static_cast<std::size_t>(5 + t)] = static_cast<std::uint8_t>(
        capital[static_cast<std::size_t>(kFrom[t][0])] | capital[static_cast<std::size_t>(kFrom[t][1])]);
  return out;
}

// Rows are indexed directly, so from and to must lie in 0-15; from > to changes nothing.
Glyph with_rows(const Glyph& g, const Glyph& source, int from, int to) {
  Glyph out = g;
  for (int y = from; y <= to; ++y) out[static_cast<std::size_t>(y)] = source[static_cast<std::size_t>(y)];
  return out;
}

Glyph join_strokes(const Glyph& g, int row) {
  Glyph out = g;
  // Only the outermost lit pixels count: with columns 2 and 5 lit, 0-2 and 5-7 are filled and the
  // gap between stays. A dark row keeps both at -1 and is left alone.
  int first = -1, last = -1;
  for (int x = 0; x < 8; ++x)
    if (lit(g, x, row)) {
      if (first < 0) first = x;
      last = x;
    }
  if (last >= 4)
    for (int x = last; x < 8; ++x) set(out, x, row);
  if (first >= 0 && first <= 2)
    for (int x = 0; x <= first; ++x) set(out, x, row);
  return out;
}


Glyph inline_stems(const Glyph& g) {
  Glyph out = g;
  for (int y = 1; y < 15; ++y)
    for (int x = 1; x < 7; ++x) {
      const bool three_wide = lit(g, x - 1, y) && lit(g, x, y) && lit(g, x + 1, y) && !lit(g, x - 2, y) &&
                              !lit(g, x + 2, y);
      // The full rows above and below keep the stem's ends closed: a stem on rows 2-11 is cut on
      // rows 3-10.
      const bool inside = three_wide && lit(g, x, y - 1) && lit(g, x, y + 1) && lit(g, x - 1, y - 1) &&
                          lit(g, x + 1, y - 1) && lit(g, x - 1, y + 1) && lit(g, x + 1, y + 1);
      if (inside) set(out, x, y, false);
    }
  return out;
}

}  // namespace lumo::fonts
