#include "platform/terminal/sixel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#include <vector>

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

// Where each span of like columns starts in the band's rows, and at the
// end the width: a column starts one when a row differs from the column
// before, found eight columns at a time.
void find_spans(const std::uint8_t* const* line, int rows, int width, std::vector<int>& spans) {
  spans.clear();
  spans.push_back(0);
  int x = 1;
  if constexpr (std::endian::native == std::endian::little) {
    for (; x + 8 <= width; x += 8) {
      std::uint64_t differ = 0;
      for (int r = 0; r < rows; ++r) {
        std::uint64_t here = 0, before = 0;
        std::memcpy(&here, line[r] + x, 8);
        std::memcpy(&before, line[r] + x - 1, 8);
        differ |= here ^ before;
      }
      while (differ != 0) {
        const int byte = std::countr_zero(differ) / 8;
        spans.push_back(x + byte);
        differ &= ~(std::uint64_t{0xFF} << (8 * byte));
      }
    }
  }
  for (; x < width; ++x) {
    for (int r = 0; r < rows; ++r) {
      if (line[r][x] != line[r][x - 1]) {
        spans.push_back(x);
        break;
      }
    }
  }
  spans.push_back(width);
}

}  // namespace

std::string encode_sixel(const IndexedImage& image, int blank_bands) {
  if (image.width <= 0 || image.height <= 0) return {};
  const auto width = static_cast<std::size_t>(image.width);
  // A band is cut into spans of columns that are all alike (a scaled
  // picture repeats each column, and a text screen's background runs on):
  // spans[s] is where span s starts, masks[slot][s] the sixel of a colour
  // there, each colour given a slot when it first shows. Every column of a
  // run of one sixel belongs to spans of it.
  std::vector<int> spans;
  spans.reserve(width + 1);
  std::array<int, kColours> slot;
  slot.fill(-1);
  int slots = 0;
  std::vector<std::uint8_t> masks;
  std::string bands, lines;
  std::vector<std::size_t> line_starts;  // and the end of the last
  std::vector<int> line_colours;
  bands.reserve(width * static_cast<std::size_t>(image.height) / 16);
  for (int band_top = 0; band_top < image.height; band_top += kBandRows) {
    // To the next band; none after the last, which could scroll.
    if (band_top > 0) bands += '-';
    const int rows = std::min(kBandRows, image.height - band_top);
    const std::uint8_t* line[kBandRows];
    for (int r = 0; r < rows; ++r) line[r] = image.pixels.data() + static_cast<std::size_t>(band_top + r) * width;
    find_spans(line, rows, static_cast<int>(width), spans);
    const std::size_t span_count = spans.size() - 1;  // the last is the end
    std::array<bool, kColours> in_band{};
    for (std::size_t s = 0; s < span_count; ++s) {
      const auto x = static_cast<std::size_t>(spans[s]);
      for (int r = 0; r < rows; ++r) {
        const std::uint8_t colour = line[r][x];
        if (slot[colour] < 0) {
          slot[colour] = slots++;
          masks.resize(static_cast<std::size_t>(slots) * width);
        }
        masks[static_cast<std::size_t>(slot[colour]) * width + s] |= static_cast<std::uint8_t>(1 << r);
        in_band[colour] = true;
      }
    }
    // Each colour's line, "#n" and its runs, one after the other in lines.
    lines.clear();
    line_starts.clear();
    line_colours.clear();
    for (int colour = 0; colour < kColours; ++colour) {
      if (!in_band[static_cast<std::size_t>(colour)]) continue;
      std::uint8_t* mask = masks.data() + static_cast<std::size_t>(slot[static_cast<std::size_t>(colour)]) * width;
      std::size_t end = span_count;
      while (end > 0 && mask[end - 1] == 0) --end;
      line_starts.push_back(lines.size());
      line_colours.push_back(colour);
      lines += '#';
      append_number(lines, colour);
      std::size_t s = 0;
      while (s < end) {
        const std::uint8_t value = mask[s];
        std::size_t next = s + 1;
        while (next < end && mask[next] == value) ++next;
        append_run(lines, static_cast<char>('?' + value), spans[next] - spans[s]);
        s = next;
      }
      std::memset(mask, 0, span_count);
    }
    line_starts.push_back(lines.size());
    // The longest line goes first as one run over the whole band, and the
    // others paint over it: they set every pixel of theirs, so what is
    // left is the first colour's.
    std::size_t longest = 0;
    for (std::size_t i = 1; i + 1 < line_starts.size(); ++i) {
      if (line_starts[i + 1] - line_starts[i] > line_starts[longest + 1] - line_starts[longest]) longest = i;
    }
    const std::string_view all(lines);
    bands += '#';
    append_number(bands, line_colours[longest]);
    append_run(bands, static_cast<char>('?' + (1 << rows) - 1), static_cast<int>(width));
    for (std::size_t i = 0; i + 1 < line_starts.size(); ++i) {
      if (i == longest) continue;
      bands += '$';  // back to the band's start for the next colour
      bands.append(all.substr(line_starts[i], line_starts[i + 1] - line_starts[i]));
    }
  }
  std::string out;
  out.reserve(bands.size() + 64 + static_cast<std::size_t>(slots) * 20);
  // P2 = 1: pixels not painted keep what is there (none here); 1:1 aspect.
  out += "\x1bP0;1;0q\"1;1";
  if (blank_bands == 0) {
    out += ';';
    append_number(out, image.width);
    out += ';';
    append_number(out, image.height);
  }
  for (int colour = 0; colour < kColours; ++colour) {
    if (slot[static_cast<std::size_t>(colour)] >= 0)
      append_register(out, colour, image.palette[static_cast<std::size_t>(colour)]);
  }
  out.append(static_cast<std::size_t>(blank_bands), '-');
  out += bands;
  out += "\x1b\\";
  return out;
}

}  // namespace lumo
