#pragma once
// Pixel operations on 8x16 glyphs (16 row bytes, bit 7 the leftmost pixel)
// from which the font styles are made.
#include <array>
#include <cstdint>

namespace lumo::fonts {

using Glyph = std::array<std::uint8_t, 16>;

bool lit(const Glyph& g, int x, int y);
void set(Glyph& g, int x, int y, bool on = true);
// The rightmost lit column (-1 when empty).
int right_column(const Glyph& g);

// Only pixels that belong to a vertical run of at least min_run rows are
// doubled to the right: thick stems, thin hairlines.
Glyph thicken_stems(const Glyph& g, int min_run);
// Serifs of `reach` pixels to both sides at the free ends of stems (ends
// with nothing beyond them, of stems at least min_run rows long).
Glyph add_serifs(const Glyph& g, int reach, int min_run);
// Art-deco inline: inside stems three pixels wide, the middle column is
// cut out between the stem's ends.
Glyph inline_stems(const Glyph& g);
// Slants the glyph: one pixel to the right every `rows_per_px` rows above
// base_row (a wide glyph slants less, so no pixel is lost); the result is
// moved sideways to stay inside the cell.
Glyph slant(const Glyph& g, int rows_per_px, int base_row);
// Joins along `row`: a stroke ending right of the middle is drawn on to
// column 7, one starting in the first three columns is drawn from column 0.
Glyph join_strokes(const Glyph& g, int row);
// Small capitals: the capital's rows 2-11 squeezed into the small letters'
// rows 5-11 (rows 3 and 4, 6 and 7, 9 and 10 merged, so no bar is lost).
Glyph small_capital(const Glyph& capital);
// Moves the glyph by whole pixels (pixels pushed out are lost).
Glyph shift(const Glyph& g, int dx, int dy);
// The glyph's rows from..to (inclusive) taken from `source` instead.
Glyph with_rows(const Glyph& g, const Glyph& source, int from, int to);

}  // namespace lumo::fonts
