#include "platform/terminal/sixel.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/pc_colours.h"

namespace lumo {
namespace {

constexpr int kColours = 256;
constexpr int kBandRows = 6;

void append_number(std::string& out, int value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n > 0) out += digits[--n];
}

// A run of one sixel: repeated by hand up to three times, where "!n" costs more.
void append_run(std::string& out, char sixel, int count) {
  if (count > 3) {
    out += '!';
    append_number(out, count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

// Register n as palette colour n, in the percentages sixel speaks.
void append_register(std::string& out, int colour, Rgb rgb) {
  out += '#';
  append_number(out, colour);
  out += ";2;";
  append_number(out, (rgb.r * 100 + 127) / 255);
  out += ';';
  append_number(out, (rgb.g * 100 + 127) / 255);
  out += ';';
  append_number(out, (rgb.b * 100 + 127) / 255);
}

}  // namespace

std::string encode_sixel(const IndexedImage& image) {
  std::string out;
  if (image.width <= 0 || image.height <= 0) return out;
  const auto width = static_cast<std::size_t>(image.width);
  out.reserve(width * static_cast<std::size_t>(image.height) / 4);
  // P2 = 1: pixels not painted keep what is there (none here); 1:1 aspect.
  out += "\x1bP0;1;0q\"1;1;";
  append_number(out, image.width);
  out += ';';
  append_number(out, image.height);
  std::array<bool, kColours> used{};
  for (const std::uint8_t pixel : image.pixels) used[pixel] = true;
  for (int colour = 0; colour < kColours; ++colour) {
    if (used[static_cast<std::size_t>(colour)])
      append_register(out, colour, image.palette[static_cast<std::size_t>(colour)]);
  }
  // bits[c][x]: the sixel of colour c at column x in the current band.
  std::vector<std::uint8_t> bits(kColours * width);
  for (int band_top = 0; band_top < image.height; band_top += kBandRows) {
    // To the next band; none after the last, which could scroll.
    if (band_top > 0) out += '-';
    std::array<bool, kColours> in_band{};
    for (int r = 0; r < kBandRows && band_top + r < image.height; ++r) {
      const std::uint8_t* line = image.pixels.data() + static_cast<std::size_t>(band_top + r) * width;
      const auto bit = static_cast<std::uint8_t>(1 << r);
      for (std::size_t x = 0; x < width; ++x) {
        const int colour = line[x];
        bits[static_cast<std::size_t>(colour) * width + x] |= bit;
        in_band[static_cast<std::size_t>(colour)] = true;
      }
    }
    bool first = true;
    for (int colour = 0; colour < kColours; ++colour) {
      if (!in_band[static_cast<std::size_t>(colour)]) continue;
      std::uint8_t* row = bits.data() + static_cast<std::size_t>(colour) * width;
      int end = static_cast<int>(width);
      while (end > 0 && row[end - 1] == 0) --end;
      if (!first) out += '$';  // back to the band's start for the next colour
      first = false;
      out += '#';
      append_number(out, colour);
      int x = 0;
      while (x < end) {
        const std::uint8_t value = row[x];
        int run = 1;
        while (x + run < end && row[x + run] == value) ++run;
        append_run(out, static_cast<char>('?' + value), run);
        x += run;
      }
      std::memset(row, 0, width);
    }
  }
  out += "\x1b\\";
  return out;
}

}  // namespace lumo
