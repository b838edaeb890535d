#pragma once
// The 16 colours of the PC text display, as the VGA's palette shows them.
// PC order is not ANSI's: PC 1 is blue (SGR 4), PC 4 red (SGR 1), PC 6
// brown (SGR 3); ANSI.SYS and the terminals both speak ANSI's order.
#include <cstdint>
#include <optional>

namespace lumo {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

Rgb vga_rgb(int colour);                 // colour 0-15
int vga_to_sgr_order(int colour);        // 0-7 of a plain SGR colour (30 + it)
int vga_from_sgr_order(int sgr_colour);  // 0-7

// Back from a colour to the PC colour (for reading pictures back): exact
// matches only.
std::optional<int> vga_from_rgb(Rgb rgb);

}  // namespace lumo
