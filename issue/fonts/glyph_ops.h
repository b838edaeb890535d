#pragma once
// Pixel operations on 8x16 glyphs (16 row bytes, bit 7 the leftmost pixel)
// from which the font styles are made.
#include <array>
#include <cstdint>

namespace lumo::fonts {

using Glyph = std::array<std::uint8_t, 16>;

// Rows of the VGA-style cell: capitals stand on rows 2-11, small letters on
// rows 5-11, descenders reach row 14.
constexpr int kBaseRow = 11;

bool lit(const Glyph& g, int x, int y);
void set(Glyph& g, int x, int y, bool on = true);

// Every pixel doubled to its right (the classic emboldening).
Glyph embolden(const Glyph& g);
// Only pixels that belong to a vertical run of at least min_run rows are
// doubled to the right: thick stems, thin hairlines.
Glyph thicken_stems(const Glyph& g, int min_run);
// The broad-nib pen: vertical strokes and strokes falling to the right
// thicken, strokes rising to the right and horizontals stay thin.
Glyph broad_nib(const Glyph& g);
// Serifs of `reach` pixels to both sides at the free ends of stems (ends
// with nothing beyond them, of stems at least min_run rows long).
Glyph add_serifs(const Glyph& g, int reach, int min_run);
// Slants the glyph: one pixel to the right every `rows_per_px` rows above
// base_row (a wide glyph slants less, so no pixel is lost); the result is
// moved sideways to stay inside the cell.
Glyph slant(const Glyph& g, int rows_per_px, int base_row);
// Cuts the outer corner pixel off every right-angled outer corner.
Glyph chamfer(const Glyph& g);
// Diamond heads and pointed feet: the free top end of a stem gets a pixel
// above its right column, the free bottom end a pixel below-right.
Glyph lozenge_ends(const Glyph& g, int min_run);
// Moves the glyph by whole pixels (pixels pushed out are lost).
Glyph shift(const Glyph& g, int dx, int dy);
// Leftmost and rightmost lit columns (-1 when empty).
int left_column(const Glyph& g);
int right_column(const Glyph& g);

}  // namespace lumo::fonts

namespace lumo::fonts {

// Small capitals: the capital's rows 2-11 squeezed into the small letters'
// rows 5-11 (rows 3, 6 and 9 dropped).
Glyph small_capital(const Glyph& capital);
// The glyph's rows from..to (inclusive) taken from `source` instead.
Glyph with_rows(const Glyph& g, const Glyph& source, int from, int to);
// Joins along `row`: a stroke ending right of the middle is drawn on to
// column 7, one starting in the first three columns is drawn from column 0.
Glyph join_strokes(const Glyph& g, int row);

}  // namespace lumo::fonts
