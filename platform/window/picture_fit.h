#pragma once
// Where the 720x400 VGA picture goes in a window of any size, and which
// picture pixel each window pixel shows (nearest, so the glyphs stay sharp).
#include <vector>

namespace lumo {

enum class PixelAspect {
  monitor,  // 4:3, as a monitor showed 720x400: each pixel 1.35 times as tall as wide
  square,
};

struct PictureFit {
  int x = 0;  // the picture's rectangle in the window; the rest is black
  int y = 0;
  int w = 0;
  int h = 0;
  std::vector<int> source_x;  // for each of the w columns, the picture column it shows
  std::vector<int> source_y;  // for each of the h rows, the picture row
};

// How large the picture goes in: in a window, by whole steps (the picture's
// pixels all of one size); on a full screen, filling it.
enum class FitRule {
  whole_steps,
  fill,
};

// The largest whole multiple of the picture (720x540 at 4:3, 720x400
// square) that fits, centred; when not even one fits, or the rule is fill,
// the largest size of the same aspect that does.
PictureFit fit_picture(int window_w, int window_h, PixelAspect aspect, int picture_w = 720, int picture_h = 400,
                       FitRule rule = FitRule::whole_steps);

// The window size to open with: the largest whole multiple that fits in
// the given space (at least one).
void default_window_size(int space_w, int space_h, PixelAspect aspect, int& w, int& h);

}  // namespace lumo
