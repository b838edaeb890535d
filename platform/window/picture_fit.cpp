/*
 * Sizes the picture from one whole step of it, centres it in the window, then builds a source map
 * for each axis from the final size.
 */
#include "platform/window/picture_fit.h"

#include <algorithm>

namespace lumo {
namespace {

// The size of one whole step of the picture in the window.
void step_size(PixelAspect aspect, int picture_w, int picture_h, int& w, int& h) {
  w = picture_w;
  // The monitor shape follows from the width alone: 720 gives 540, 640 gives 480, whatever
  // picture_h is.
  h = aspect == PixelAspect::monitor ? picture_w * 3 / 4 : picture_h;
}

std::vector<int> nearest(int to, int from) {
  std::vector<int> map(static_cast<std::size_t>(std::max(to, 0)));
  for (int i = 0; i < to; ++i) {
    // Two pixels stretched to four give 0, 0, 1, 1. The result stays below from, so it is a valid
    // index.
    map[static_cast<std::size_t>(i)] =
        static_cast<int>((2LL * i + 1) * from / (2LL * to));  // the source pixel under the centre
  }
  return map;
}

}  // namespace

PictureFit fit_picture(int window_w, int window_h, PixelAspect aspect, int picture_w, int picture_h, FitRule rule) {
  PictureFit fit;
  // An empty window gets a zero rectangle and empty maps.
  if (window_w <= 0 || window_h <= 0) return fit;
  int step_w = 0, step_h = 0;
  step_size(aspect, picture_w, picture_h, step_w, step_h);
  const int steps = std::min(window_w / step_w, window_h / step_h);
  if (steps >= 1 && rule == FitRule::whole_steps) {
    fit.w = step_w * steps;
    fit.h = step_h * steps;
  } else if (static_cast<long long>(window_w) * step_h <= static_cast<long long>(window_h) * step_w) {
    fit.w = window_w;
    fit.h = std::max(1, static_cast<int>(static_cast<long long>(window_w) * step_h / step_w));
  } else {
    // The window is wider than the picture's shape, so height limits: filling 1920x1080 with
    // 720x540 steps gives 1440x1080 at x = 240.
    fit.h = window_h;
    fit.w = std::max(1, static_cast<int>(static_cast<long long>(window_h) * step_w / step_h));
  }
  fit.x = (window_w - fit.w) / 2;
  fit.y = (window_h - fit.h) / 2;
  fit.source_x = nearest(fit.w, picture_w);
  fit.source_y = nearest(fit.h, picture_h);
  return fit;
}

void default_window_size(int space_w, int space_h, PixelAspect aspect, int& w, int& h) {
  int step_w = 0, step_h = 0;
  step_size(aspect, 720, 400, step_w, step_h);
  // One step is the minimum, even when the space is smaller.
  const int steps = std::max(1, std::min(space_w / step_w, space_h / step_h));
  w = step_w * steps;
  h = step_h * steps;
}

}  // namespace lumo
