/*
 * Turns PC colours into SGR parameters for each colour mode and finds palette indices for 24-bit
 * colours. Foreground and background differ only in the base, 30 or 40, from which one helper
 * derives each form. A TermColour shows its kind by its size, so sgr_term_colour tests the ranges
 * in ascending order.
 */
#include "platform/terminal/colours.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace lumo {
namespace {

// Measured: these indices looked the same in every X terminal and nearest VGA.
constexpr std::array<int, 16> kXterm256 = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

std::string rgb_parameters(Rgb rgb) {
  return std::to_string(rgb.r) + ';' + std::to_string(rgb.g) + ';' + std::to_string(rgb.b);
}

std::string sgr_colour(ColourMode mode, int colour, int base) {
  // Keeps the table index within 0-15 whatever the caller passes.
  colour &= 15;
  switch (mode) {
    case ColourMode::truecolor: return std::to_string(base + 8) + ";2;" + rgb_parameters(vga_rgb(colour));
    case ColourMode::indexed256: return std::to_string(base + 8) + ";5;" + std::to_string(kXterm256[colour]);
    case ColourMode::plain16: break;
  }
  // Colours 8-15 start 60 higher, at 90 for a foreground and 100 for a background.
  return std::to_string((colour < 8 ? base : base + 60) + vga_to_sgr_order(colour));
}

}  // namespace

ColourMode colour_mode_from_environment(const char* term, const char* colorterm) {
  const std::string_view term_name = term != nullptr ? term : "";
  const std::string_view colour_term = colorterm != nullptr ? colorterm : "";
  // Tested before COLORTERM, so the Linux console gets 16 colours even when that says truecolor.
  if (term_name == "linux") return ColourMode::plain16;
  if (colour_term == "truecolor" || colour_term == "24bit") return ColourMode::truecolor;
  return ColourMode::indexed256;
}

int vga_to_xterm256(int colour) { return kXterm256[colour & 15]; }

std::optional<int> vga_from_xterm256(int index) {
  for (int colour = 0; colour < 16; ++colour) {
    if (kXterm256[colour] == index) return colour;
  }
  return std::nullopt;
}

std::string sgr_foreground(ColourMode mode, int colour) { return sgr_colour(mode, colour, 30); }
std::string sgr_background(ColourMode mode, int colour) { return sgr_colour(mode, colour, 40); }

std::string sgr_term_colour(ColourMode mode, TermColour colour, bool background) {
  if (colour < 16) return sgr_colour(mode, static_cast<int>(colour), background ? 40 : 30);
  // The marker bit 0x100 is masked off: 0x1C4 gives index 196. This form and the direct one below
  // ignore the mode.
  if (colour < 0x1000000u) return (background ? "48;5;" : "38;5;") + std::to_string(colour & 0xFF);
  const Rgb rgb{static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                static_cast<std::uint8_t>(colour)};
  return (background ? "48;2;" : "38;2;") + rgb_parameters(rgb);
}

int nearest_xterm256(Rgb rgb) {
  constexpr std::array<int, 6> kLevels = {0, 95, 135, 175, 215, 255};
  const auto distance = [&rgb](int r, int g, int b) {
    return (rgb.r - r) * (rgb.r - r) + (rgb.g - g) * (rgb.g - g) + (rgb.b - b) * (rgb.b - b);
  };
  // A tie goes to the lower level: 115 is 20 away from both 95 and 135, and gives 95.
  const auto nearest_level = [&kLevels](int v) {
    int best = 0;
    for (std::size_t i = 1; i < kLevels.size(); ++i) {
      if (std::abs(kLevels[i] - v) < std::abs(kLevels[static_cast<std::size_t>(best)] - v)) best = static_cast<int>(i);
    }
    return best;
  };
  const int r = nearest_level(rgb.r), g = nearest_level(rgb.g), b = nearest_level(rgb.b);
  // For (255, 135, 0) the levels are 5, 2 and 0, so the index is 16 + 180 + 12 = 208.
  int best = 16 + 36 * r + 6 * g + b;
  int best_distance = distance(kLevels[static_cast<std::size_t>(r)], kLevels[static_cast<std::size_t>(g)],
                               kLevels[static_cast<std::size_t>(b)]);
  for (int i = 0; i < 24; ++i) {
    const int grey = 8 + 10 * i;
    // A grey wins only when strictly nearer: (128, 128, 128) is at distance 147 from the cube's
    // 135s but matches grey i = 12 exactly, giving 244.
    if (const int d = distance(grey, grey, grey); d < best_distance) {
      best = 232 + i;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace lumo
