/*
 * Draws large text from a built-in proportional pixel font, either onto a canvas or into a mask of
 * '#' and '.'. Both outputs walk the text through for_each_pixel, which reports set pixels in
 * unscaled font coordinates and leaves scaling and colour to its callback. big_text_width repeats
 * the same advance of glyph width plus gap, so the mask size and the centring rely on the two
 * staying in step.
 */
#include "issue/lib/block_font.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

namespace lumo::issue {
namespace {

// Must match the row count of each table entry: the pixel walk indexes this many rows, and the
// mask is built with as many.
constexpr int kGlyphRows = 7;

// Each glyph: 7 rows of '#' and '.', all rows of one glyph the same width.
const std::map<char, std::vector<std::string>>& glyphs() {
  // Built once on first use and kept for the whole run, so the references handed out by glyph_of
  // stay valid.
  static const std::map<char, std::vector<std::string>> table = {
      {'A', {".##.", "#..#", "#..#", "####", "#..#", "#..#", "#..#"}},
      {'B', {"###.", "#..#", "#..#", "###.", "#..#", "#..#", "###."}},
      {'C', {".###", "#...", "#...", "#...", "#...", "#...", ".###"}},
      {'D', {"###.", "#..#", "#..#", "#..#", "#..#", "#..#", "###."}},
      {'E', {"####", "#...", "#...", "###.", "#...", "#...", "####"}},
      {'F', {"####", "#...", "#...", "###.", "#...", "#...", "#..."}},
      {'G', {".###", "#...", "#...", "#.##", "#..#", "#..#", ".###"}},
      {'H', {"#..#", "#..#", "#..#", "####", "#..#", "#..#", "#..#"}},
      {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
      {'J', {"..##", "...#", "...#", "...#", "...#", "#..#", ".##."}},
      {'K', {"#..#", "#..#", "#.#.", "##..", "#.#.", "#..#", "#..#"}},
      {'L', {"#...", "#...", "#...", "#...", "#...", "#...", "####"}},
      {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
      {'N', {"#..#", "##.#", "##.#", "#.##", "#.##", "#..#", "#..#"}},
      {'O', {".##.", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."}},
      {'P', {"###.", "#..#", "#..#", "###.", "#...", "#...", "#..."}},
      {'Q', {".##.", "#..#", "#..#", "#..#", "#.##", "#..#", ".##."}},
      {'R', {"###.", "#..#", "#..#", "###.", "#.#.", "#..#", "#..#"}},
      {'S', {".###", "#...", "#...", ".##.", "...#", "...#", "###."}},
      {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
      {'U', {"#..#", "#..#", "#..#", "#..#", "#..#", "#..#", ".##."}},
      {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
      {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
      {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
      {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
      {'Z', {"####", "...#", "..#.", ".##.", ".#..", "#...", "####"}},
      {'0', {".##.", "#..#", "#.##", "####", "##.#", "#..#", ".##."}},
      {'1', {".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###"}},
      {'2', {".##.", "#..#", "...#", "..#.", ".#..", "#...", "####"}},
      {'6', {".##.", "#...", "#...", "###.", "#..#", "#..#", ".##."}},
      {'9', {".##.", "#..#", "#..#", ".###", "...#", "...#", ".##."}},
      {'#', {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."}},
      {'!', {"#", "#", "#", "#", "#", ".", "#"}},
      {'.', {".", ".", ".", ".", ".", ".", "#"}},
      {'\'', {"#", "#", ".", ".", ".", ".", "."}},
      {'-', {"...", "...", "...", "###", "...", "...", "..."}},
      {' ', {"..", "..", "..", "..", "..", "..", ".."}},
  };
  return table;
}

const std::vector<std::string>& glyph_of(char c) {
  const auto& table = glyphs();
  // The cast matters because toupper is undefined for negative char values. Small letters share
  // the capitals' shapes.
  auto found = table.find(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  // A character without a glyph, such as '3', becomes a two-column blank, so the ' ' entry must
  // stay in the table.
  if (found == table.end()) found = table.find(' ');
  return found->second;
}

int row_colour(const BigTextStyle& style, int line) {
  if (style.row_colours.empty()) return 15;
  const auto index = static_cast<std::size_t>(line);
  return index < style.row_colours.size() ? style.row_colours[index] : style.row_colours.back();
}

// Calls plot(font_row, font_col) for every set pixel, font columns counted
// across the whole text.
template <typename Plot>
void for_each_pixel(std::string_view text, const BigTextStyle& style, Plot plot) {
  int x = 0;
  for (const char c : text) {
    const auto& glyph = glyph_of(c);
    // The first row sets the width for the whole glyph; a shorter row further down would be
    // indexed past its end.
    const auto width = static_cast<int>(glyph[0].size());
    for (int r = 0; r < kGlyphRows; ++r) {
      for (int g = 0; g < width; ++g) {
        if (glyph[static_cast<std::size_t>(r)][static_cast<std::size_t>(g)] == '#') plot(r, x + g);
      }
    }
    x += width + style.gap;
  }
}

}  // namespace

std::vector<std::string> big_text_mask(std::string_view text, int gap) {
  BigTextStyle style;
  style.gap = gap;
  // Scale 1 keeps the width in font pixels, the unit in which the walk reports columns. Empty text
  // yields seven empty rows.
  const int width = big_text_width(text, BigTextStyle{1, 1, gap, {}, -1});
  std::vector<std::string> rows(kGlyphRows, std::string(static_cast<std::size_t>(std::max(width, 0)), '.'));
  for_each_pixel(text, style, [&](int r, int c) { rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = '#'; });
  return rows;
}

int big_text_width(std::string_view text, const BigTextStyle& style) {
  int pixels = 0;
  for (const char c : text) pixels += static_cast<int>(glyph_of(c)[0].size()) + style.gap;
  // The gap after the last glyph does not count. "AI" with gap 1 and scale_x 2 gives (5 + 4 - 1) *
  // 2 = 16.
  if (!text.empty()) pixels -= style.gap;
  return pixels * style.scale_x;
}

void big_text(Canvas& canvas, int pixel_row, int col, std::string_view text, const BigTextStyle& style) {
  auto plot = [&](int font_row, int font_col) {
    for (int dy = 0; dy < style.scale_y; ++dy) {
      const int line = font_row * style.scale_y + dy;
      for (int dx = 0; dx < style.scale_x; ++dx) {
        canvas.pixel(pixel_row + line, col + font_col * style.scale_x + dx, row_colour(style, line));
      }
    }
  };
  // The shadow of the whole text is drawn before any letter, so that the letters come out on top
  // where the two overlap. Its offset is one canvas pixel right and down whatever the scale, and a
  // negative shadow turns it off.
  if (style.shadow >= 0) {
    for_each_pixel(text, style, [&](int r, int c) {
      for (int dy = 0; dy < style.scale_y; ++dy) {
        for (int dx = 0; dx < style.scale_x; ++dx) {
          canvas.pixel(pixel_row + r * style.scale_y + dy + 1, col + c * style.scale_x + dx + 1, style.shadow);
        }
      }
    });
  }
  for_each_pixel(text, style, plot);
}

void big_text_centred(Canvas& canvas, int pixel_row, std::string_view text, const BigTextStyle& style) {
  // Columns count from 1, hence the added 1. If kCols is 80, a width of 16 starts at column 33 and
  // ends at 48, with 32 columns free on each side. The shadow's extra column is not part of the
  // width.
  const int width = big_text_width(text, style);
  big_text(canvas, pixel_row, 1 + (Canvas::kCols - width) / 2, text, style);
}

}  // namespace lumo::issue
