/*
 * Looks colours up in the fixed palette and converts between PC and SGR order through one table.
 */
#include "platform/pc_colours.h"

#include <array>

namespace lumo {
namespace {

constexpr std::array<Rgb, 16> kVga = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// Swaps bits 0 and 2, blue and red: 1 becomes 4 and 3 becomes 6, while 2 and 5 stay.
constexpr std::array<int, 8> kSgrOrder = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

Rgb vga_rgb(int colour) { return kVga[colour & 15]; }
// The mask drops the bright bit, so 12 gives 1 just as 4 does; a caller that needs brightness must
// carry it separately.
int vga_to_sgr_order(int colour) { return kSgrOrder[colour & 7]; }
int vga_from_sgr_order(int sgr_colour) { return kSgrOrder[sgr_colour & 7]; }  // its own inverse

std::optional<int> vga_from_rgb(Rgb rgb) {
  for (int colour = 0; colour < 16; ++colour) {
    if (kVga[colour] == rgb) return colour;
  }
  return std::nullopt;
}

}  // namespace lumo
