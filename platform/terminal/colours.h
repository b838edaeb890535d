#pragma once
// How a terminal is asked for the PC's 16 colours (platform/pc_colours.h).
#include <optional>
#include <string>

#include "platform/pc_colours.h"

namespace lumo {

enum class ColourMode {
  plain16,     // SGR 30-37/90-97, 40-47: the terminal's own palette (the Linux console)
  indexed256,  // SGR 38;5;N: the 256-colour cube, near VGA in every terminal measured
  truecolor,   // SGR 38;2;R;G;B: exact, where COLORTERM says the terminal has it
};

// truecolor when COLORTERM is "truecolor" or "24bit", plain16 on TERM=linux,
// indexed256 otherwise. Either argument may be null.
ColourMode colour_mode_from_environment(const char* term, const char* colorterm);

int vga_to_xterm256(int colour);  // the measured 256-colour index

// Back from what a terminal was told to the PC colour (for reading screens
// back): exact matches only.
std::optional<int> vga_from_xterm256(int index);

// The SGR parameters (without ESC [ and m) for a foreground and a
// background colour, each 0-15.
std::string sgr_foreground(ColourMode mode, int colour);
std::string sgr_background(ColourMode mode, int colour);

// A colour as the renderer sends it: a PC colour 0-15 (in the mode's way),
// an index of the 256-colour palette, or a direct colour.
using TermColour = std::uint32_t;
constexpr TermColour term_indexed(int index) { return 0x100u | static_cast<std::uint32_t>(index & 0xFF); }
constexpr TermColour term_rgb(Rgb c) {
  return 0x1000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}
std::string sgr_term_colour(ColourMode mode, TermColour colour, bool background);

// The index of the 256-colour palette's cube (16-231) or grey ramp
// (232-255) nearest to a colour; the first 16 are the terminal's own.
int nearest_xterm256(Rgb rgb);

}  // namespace lumo
