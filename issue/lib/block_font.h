#pragma once
// The big letters of the issue's art: a blocky 7-pixel-high alphabet,
// drawn on a canvas's half-block layer with a colour per pixel row.
#include <string>
#include <string_view>
#include <vector>

#include "issue/lib/canvas.h"

namespace lumo::issue {

struct BigTextStyle {
  int scale_x = 2;                 // screen columns per font pixel
  int scale_y = 1;                 // half rows per font pixel
  int gap = 1;                     // font pixels between letters
  std::vector<int> row_colours;    // colour of each drawn pixel row from the top (repeats the last)
  int shadow = -1;                 // colour of a shadow one column right and a half row down, -1 none
};

// The text as rows of '#' (set) and '.' pixels, 7 rows, letters `gap` apart.
std::vector<std::string> big_text_mask(std::string_view text, int gap);

// Width in screen columns of the text as drawn with the style.
int big_text_width(std::string_view text, const BigTextStyle& style);
// Draws the text with its top-left pixel at (pixel_row, col).
void big_text(Canvas& canvas, int pixel_row, int col, std::string_view text, const BigTextStyle& style);
// The same, centred across the screen.
void big_text_centred(Canvas& canvas, int pixel_row, std::string_view text, const BigTextStyle& style);

}  // namespace lumo::issue
