#pragma once
// Window grabs against the VGA picture of a display: which cells show the
// display in some phase of blink and cursor, and which phase a cell shows.
#include <array>
#include <string>

#include "platform/display.h"
#include "platform/vga_picture.h"
#include "tests/harness/picture.h"

namespace lumo::test {

// A 720x540 grab (pixels 1.35 times as tall) back at 720x400: the window row
// at the middle of each picture row. Empty for any other size.
RgbImage unstretched(const RgbImage& grab);

// The display's VGA picture in each of the four phases, at phase_index().
std::array<RgbImage, 4> phase_pictures(const Display& display);

// True when cell (row, col), from 1, is the same in both 720x400 pictures.
bool same_cell(const RgbImage& a, const RgbImage& b, int row, int col);

// The cells of a grab that match the display in no phase, as "(row,col) ".
std::string mismatches(const RgbImage& grab, const Display& display);

}  // namespace lumo::test
