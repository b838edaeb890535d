#pragma once
// Pictures of the screen for tests: PNGs read back as RGB, and golden
// pictures.
//
// expect_picture(display, "name", phase) draws the VGA picture of the
// display and compares it pixel by pixel with tests/golden/pictures/name.png,
// reporting the cells that differ. With LUMO_UPDATE_GOLDEN=1 it writes the
// file instead; on a difference the actual picture goes to
// build/tests/pictures/name.png for people to look at.
#include <cstdint>
#include <filesystem>
#include <source_location>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/pc_colours.h"
#include "platform/vga_picture.h"
#include "tests/harness/model_terminal.h"

namespace lumo::test {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row by row

  bool empty() const { return width == 0 || height == 0; }
  Rgb at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// Any PNG, expanded to 8-bit RGB; empty when it cannot be read.
RgbImage read_png_rgb(const std::filesystem::path& file);
// A picture's pixels in its colours.
RgbImage rgb_of(const VgaPicture& picture);

// "cell (row, col)" of each 9x16 cell in which two 720x400 pictures
// differ, at most a few; empty when they are the same.
std::string differing_cells(const RgbImage& expected, const RgbImage& actual);

bool expect_picture(const Display& display, std::string_view name, VgaPhase phase = {},
                    std::source_location where = std::source_location::current());

// What a terminal shows of half-block cells as pixels: each cell 8x16, its
// upper 8 rows the colour of its upper half, the lower 8 the lower's (a
// blank both the background, a full block both the foreground).
RgbImage half_blocks_seen(const ModelTerminal& term);
// Compares an image with tests/golden/pictures/name.png as expect_picture
// does (LUMO_UPDATE_GOLDEN=1 writes it).
bool expect_image(const RgbImage& image, std::string_view name,
                  std::source_location where = std::source_location::current());

}  // namespace lumo::test
