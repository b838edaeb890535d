// Paints the issue's two pictures:
//   gen_pictures OUTPUT_DIR
// 1.gif: 320x200 in 256 colours, a plasma with the magazine's name.
// rv.sac: 160x100 in the 16 PC colours, a lake at sunset (the SAC format
// is described in docs/issue.md).
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "issue/lib/block_font.h"

namespace lumo::issue {
namespace {

constexpr int kGifWidth = 320;
constexpr int kGifHeight = 200;
constexpr int kPlasmaColours = 240;  // entries 240-255 are the lettering's
constexpr int kSacWidth = 160;
constexpr int kSacHeight = 100;

struct Rgb {
  int r = 0, g = 0, b = 0;
};

Rgb mix(Rgb a, Rgb b, double t) {
  return Rgb{static_cast<int>(a.r + (b.r - a.r) * t), static_cast<int>(a.g + (b.g - a.g) * t),
             static_cast<int>(a.b + (b.b - a.b) * t)};
}

// A palette that runs deep blue, cyan, white, magenta and back.
std::array<Rgb, 256> plasma_palette() {
  const Rgb stops[] = {{0, 0, 40}, {0, 60, 160}, {0, 200, 230}, {240, 250, 255}, {200, 40, 200}, {60, 0, 90}, {0, 0, 40}};
  constexpr int kStops = 6;
  std::array<Rgb, 256> palette{};
  for (int i = 0; i < kPlasmaColours; ++i) {
    const double position = static_cast<double>(i) / kPlasmaColours * kStops;
    const int stop = static_cast<int>(position);
    palette[static_cast<std::size_t>(i)] = mix(stops[stop], stops[stop + 1], position - stop);
  }
  for (int i = 0; i < 16; ++i) {  // the lettering: black shadow, then gold to white
    palette[static_cast<std::size_t>(kPlasmaColours + i)] =
        i == 0 ? Rgb{0, 0, 0} : mix(Rgb{255, 160, 0}, Rgb{255, 255, 220}, (i - 1) / 14.0);
  }
  return palette;
}

std::vector<std::uint8_t> plasma_pixels() {
  std::vector<std::uint8_t> pixels(kGifWidth * kGifHeight);
  for (int y = 0; y < kGifHeight; ++y) {
    for (int x = 0; x < kGifWidth; ++x) {
      const double v = std::sin(x / 23.0) + std::sin(y / 17.0) + std::sin((x + y) / 31.0) +
                       std::sin(std::sqrt((x - 160.0) * (x - 160.0) + (y - 100.0) * (y - 100.0)) / 13.0);
      const int index = static_cast<int>((v + 4.0) / 8.0 * (kPlasmaColours - 1) * 2) % kPlasmaColours;
      pixels[static_cast<std::size_t>(y * kGifWidth + x)] = static_cast<std::uint8_t>(index);
    }
  }
  // "LUMO" in big letters with a shadow, then the issue line below.
  const auto stamp = [&](const std::vector<std::string>& mask, int left, int top, int scale, bool shaded) {
    for (std::size_t r = 0; r < mask.size(); ++r) {
      for (std::size_t c = 0; c < mask[r].size(); ++c) {
        if (mask[r][c] != '#') continue;
        for (int dy = 0; dy < scale; ++dy) {
          for (int dx = 0; dx < scale; ++dx) {
            const int x = left + static_cast<int>(c) * scale + dx;
            const int y = top + static_cast<int>(r) * scale + dy;
            if (x < 0 || y < 0 || x >= kGifWidth || y >= kGifHeight) continue;
            const int shade = shaded ? 15 - (static_cast<int>(r) * scale + dy) * 14 / (7 * scale) : 0;
            pixels[static_cast<std::size_t>(y * kGifWidth + x)] = static_cast<std::uint8_t>(kPlasmaColours + shade);
          }
        }
      }
    }
  };
  const auto title = big_text_mask("LUMO", 1);
  const int title_scale = 12;
  const int title_left = (kGifWidth - static_cast<int>(title[0].size()) * title_scale) / 2;
  // A black outline first, so the letters stand out from the bright plasma.
  for (const int d : {-4, 4}) {
    stamp(title, title_left + d, 35, title_scale, false);
    stamp(title, title_left, 35 + d, title_scale, false);
  }
  stamp(title, title_left + 6, 35 + 6, title_scale, false);
  stamp(title, title_left, 35, title_scale, true);
  const auto issue_line = big_text_mask("ISSUE #1 JAN 96", 1);
  const int line_scale = 4;
  const int line_left = (kGifWidth - static_cast<int>(issue_line[0].size()) * line_scale) / 2;
  for (const int d : {-2, 2}) {
    stamp(issue_line, line_left + d, 148, line_scale, false);
    stamp(issue_line, line_left, 148 + d, line_scale, false);
  }
  stamp(issue_line, line_left + 3, 148 + 3, line_scale, false);
  stamp(issue_line, line_left, 148, line_scale, true);
  return pixels;
}

bool write_gif(const std::filesystem::path& path) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (gif == nullptr) return false;
  const auto palette = plasma_palette();
  std::array<GifColorType, 256> colours{};
  for (std::size_t i = 0; i < 256; ++i) {
    colours[i] = GifColorType{static_cast<GifByteType>(palette[i].r), static_cast<GifByteType>(palette[i].g),
                              static_cast<GifByteType>(palette[i].b)};
  }
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  std::vector<std::uint8_t> pixels = plasma_pixels();
  bool ok = map != nullptr && EGifPutScreenDesc(gif, kGifWidth, kGifHeight, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, kGifWidth, kGifHeight, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < kGifHeight; ++y) {
    ok = EGifPutLine(gif, &pixels[static_cast<std::size_t>(y * kGifWidth)], kGifWidth) == GIF_OK;
  }
  GifFreeMapObject(map);
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  // giflib creates the file for its owner alone; the issue's files are for all.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  return ok;
}

// Ordered dithering between two PC colours, for the sky and the water.
int dithered(int dark, int light, double t, int x, int y) {
  static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return t * 16.0 > kBayer[y % 4][x % 4] + 0.5 ? light : dark;
}

std::vector<std::uint8_t> sunset_pixels() {
  std::vector<std::uint8_t> pixels(kSacWidth * kSacHeight, 0);
  constexpr int kHorizon = 64;
  const auto set = [&](int x, int y, int colour) {
    if (x >= 0 && y >= 0 && x < kSacWidth && y < kSacHeight) {
      pixels[static_cast<std::size_t>(y * kSacWidth + x)] = static_cast<std::uint8_t>(colour);
    }
  };
  const auto at = [&](int x, int y) {
    return pixels[static_cast<std::size_t>(std::clamp(y, 0, kSacHeight - 1) * kSacWidth + std::clamp(x, 0, kSacWidth - 1))];
  };
  // Sky: night blue at the top through purple and red to yellow at the horizon.
  const int sky[] = {0, 1, 5, 4, 12, 14};
  for (int y = 0; y < kHorizon; ++y) {
    const double position = static_cast<double>(y) / kHorizon * 5.0;
    const int band = static_cast<int>(position);
    for (int x = 0; x < kSacWidth; ++x) set(x, y, dithered(sky[band], sky[band + 1], position - band, x, y));
  }
  // A few stars in the night part.
  for (int i = 0; i < 24; ++i) set((i * 37 + 11) % kSacWidth, (i * 13 + 3) % 14, i % 3 == 0 ? 15 : 7);
  // The sun, sinking into the valley between the mountains.
  for (int y = 36; y < kHorizon; ++y) {
    for (int x = 58; x < 102; ++x) {
      const double d = std::hypot(x - 80.0, y - 58.0);
      if (d < 17.0) set(x, y, d < 13.0 ? 15 : 14);
    }
  }
  // Mountains: a far grey range with a valley in the middle, near black hills.
  for (int x = 0; x < kSacWidth; ++x) {
    const double valley = std::min(1.0, std::abs(x - 80.0) / 34.0);
    const int far = kHorizon - static_cast<int>(valley * (16 + 6 * std::sin(x / 9.0) + 3 * std::sin(x / 4.1))) - 2;
    const int near = kHorizon - static_cast<int>(valley * (6 + 3 * std::sin(x / 6.0 + 2.0))) - 1;
    for (int y = far; y < kHorizon; ++y) set(x, y, y < far + 2 ? 7 : 8);
    for (int y = near; y < kHorizon; ++y) set(x, y, 0);
  }
  // The lake mirrors the sky, darker, with ripples and a path of sunlight.
  for (int y = kHorizon; y < kSacHeight; ++y) {
    const int mirror = kHorizon - 1 - (y - kHorizon) * 2;
    for (int x = 0; x < kSacWidth; ++x) {
      const int ripple = static_cast<int>(2.5 * std::sin(y * 1.3 + x / 7.0));
      int colour = at(x + ripple, mirror);
      if (colour == 15 || colour == 14) colour = (x + y) % 3 == 0 ? 15 : 14;
      else if (colour == 12) colour = (x + y) % 2 == 0 ? 4 : 12;
      else if (colour == 7 || colour == 8) colour = 8;
      else if ((x * 3 + y * 5) % 11 == 0) colour = 1;
      set(x, y, colour);
    }
  }
  // The signature in the corner.
  const auto mask = big_text_mask("LUMO", 1);
  for (std::size_t r = 0; r < mask.size(); ++r) {
    for (std::size_t c = 0; c < mask[r].size(); ++c) {
      if (mask[r][c] == '#') set(136 + static_cast<int>(c), 90 + static_cast<int>(r), 11);
    }
  }
  return pixels;
}

bool write_sac(const std::filesystem::path& path) {
  std::string bytes = "SAC1";
  for (const int size : {kSacWidth, kSacHeight}) {
    bytes.push_back(static_cast<char>(size & 0xFF));
    bytes.push_back(static_cast<char>(size >> 8));
  }
  for (const std::uint8_t pixel : sunset_pixels()) bytes.push_back(static_cast<char>(pixel));
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace
}  // namespace lumo::issue

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: gen_pictures OUTPUT_DIR\n";
    return 2;
  }
  const std::filesystem::path out_dir = argv[1];
  std::filesystem::create_directories(out_dir);
  if (!lumo::issue::write_gif(out_dir / "1.gif")) {
    std::cerr << "gen_pictures: cannot write 1.gif\n";
    return 1;
  }
  if (!lumo::issue::write_sac(out_dir / "rv.sac")) {
    std::cerr << "gen_pictures: cannot write rv.sac\n";
    return 1;
  }
  return 0;
}
