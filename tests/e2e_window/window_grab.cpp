/*
 * Checks a window grab against a display cell by cell. The grab is first brought back to 400 rows,
 * then compared with the display rendered in all four pairs of blink and cursor phase. Each cell
 * may match a different phase, so a grab that mixes phases still passes.
 */
#include "tests/e2e_window/window_grab.h"

#include "platform/png.h"
#include "platform/window/server_blink.h"

namespace lumo::test {

RgbImage unstretched(const RgbImage& grab) {
  RgbImage out;
  if (grab.width != 720 || grab.height != 540) return out;
  out.width = 720;
  out.height = 400;
  for (int y = 0; y < 400; ++y) {
    // The half aims at the row's middle: y = 0 reads row 0, 1 reads 2, 399 reads 539, the grab's
    // last.
    const int from = static_cast<int>((y + 0.5) * 540 / 400);
    out.rgb.insert(out.rgb.end(), grab.rgb.begin() + from * 720 * 3, grab.rgb.begin() + (from + 1) * 720 * 3);
  }
  return out;
}

std::array<RgbImage, 4> phase_pictures(const Display& display) {
  std::array<RgbImage, 4> out;
  for (const bool blink : {true, false}) {
    for (const bool cursor : {true, false}) {
      const VgaPhase phase{blink, cursor};
      out[static_cast<std::size_t>(phase_index(phase))] = rgb_of(*render_screen(display, 720, phase));
    }
  }
  return out;
}

bool same_cell(const RgbImage& a, const RgbImage& b, int row, int col) {
  // Cell (1, 1) covers y 0 to 15, x 0 to 8.
  for (int y = (row - 1) * 16; y < row * 16; ++y)
    for (int x = (col - 1) * 9; x < col * 9; ++x)
      if (!(a.at(x, y) == b.at(x, y))) return false;
  return true;
}

std::string mismatches(const RgbImage& grab, const Display& display) {
  const std::array<RgbImage, 4> phases = phase_pictures(display);
  std::string out;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      bool any = false;
      for (const RgbImage& phase : phases) any = any || same_cell(grab, phase, row, col);
      if (!any) out += "(" + std::to_string(row) + "," + std::to_string(col) + ") ";
    }
  }
  return out;
}

}  // namespace lumo::test
