#pragma once
// What a picture of the display is drawn from (cells, blinking, cursor,
// font, the card's phase) as bytes, so that a picture drawn in one build can
// be checked against the same display drawn in another: the page's tests
// save it in the browser and tools/screen_png draws it natively.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/display.h"
#include "platform/vga_picture.h"

namespace lumo {

// 2000 cells (character, attribute) row by row; the blink flag; the cursor's
// row and column; the phase's blink_lit and cursor_lit; a byte that says
// whether a font is loaded; then 256 glyphs of 16 bytes (zero without one);
// the video mode's number (3 or 13h); mode 13h's 320x200 pixels and the
// DAC's 256 colours, 3 bytes each (zero in text mode).
inline constexpr std::size_t kScreenStateBytes = Display::kRows * Display::kCols * 2 + 6 + 256 * Display::kGlyphBytes +
                                                 1 + Display::kGraphicsWidth * Display::kGraphicsHeight + 256 * 3;

std::vector<std::uint8_t> save_screen_state(const Display& display, VgaPhase phase);
// False (the display untouched) when the bytes are not kScreenStateBytes long.
bool load_screen_state(std::span<const std::uint8_t> bytes, Display& display, VgaPhase& phase);

}  // namespace lumo
