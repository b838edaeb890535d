#pragma once
// The 16 colours of the PC text display and how a terminal is asked for
// them. PC order is not SGR order: PC 1 is blue (SGR 4), PC 4 red (SGR 1),
// PC 6 brown (SGR 3).
#include <cstdint>
#include <optional>
#include <string>

namespace lumo {

enum class ColourMode {
  plain16,     // SGR 30-37/90-97, 40-47: the terminal's own palette (the Linux console)
  indexed256,  // SGR 38;5;N: the 256-colour cube, near VGA in every terminal measured
  truecolor,   // SGR 38;2;R;G;B: exact, where COLORTERM says the terminal has it
};

// truecolor when COLORTERM is "truecolor" or "24bit", plain16 on TERM=linux,
// indexed256 otherwise. Either argument may be null.
ColourMode colour_mode_from_environment(const char* term, const char* colorterm);

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

Rgb vga_rgb(int colour);                // colour 0-15
int vga_to_xterm256(int colour);        // the measured 256-colour index
int vga_to_sgr_order(int colour);       // 0-7 of a plain SGR colour (30 + it)

// Back from what a terminal was told to the PC colour (for reading screens
// back): exact matches only.
std::optional<int> vga_from_xterm256(int index);
std::optional<int> vga_from_rgb(Rgb rgb);
int vga_from_sgr_order(int sgr_colour);  // 0-7

// The SGR parameters (without ESC [ and m) for a foreground and a
// background colour, each 0-15.
std::string sgr_foreground(ColourMode mode, int colour);
std::string sgr_background(ColourMode mode, int colour);

}  // namespace lumo
