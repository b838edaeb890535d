/*
 * Turns PNG files, drawn VGA pictures and a terminal's half-block cells into one RGB form, and
 * compares such images with golden PNGs. Both expect functions take the same path: with
 * LUMO_UPDATE_GOLDEN=1 they write the golden file, otherwise they read it, list the differing
 * cells and, on a difference, save the actual image and report a test failure at the caller's
 * line. They differ in what they start from, a Display still to be drawn or an image already made.
 */
#include "tests/harness/picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/png.h"
#include "tests/harness/paths.h"

namespace lumo::test {

RgbImage read_png_rgb(const std::filesystem::path& file) {
  RgbImage image;
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) return image;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handler of its own, libpng reports an error by jumping back here. The partly
  // filled image is dropped and an empty one returned, which callers take as unreadable.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return RgbImage{};
  }
  png_init_io(png, in);
  png_read_info(png, info);
  // Expanding turns palettes and low grey depths into 8-bit samples and transparency into an alpha
  // channel, which is then stripped; grey becomes three channels. A row is then width * 3 bytes,
  // the room set aside for it below.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  // Makes the requested conversions take effect, so it has to come after them and before the first
  // row is read.
  png_read_update_info(png, info);
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  for (int y = 0; y < image.height; ++y)
    png_read_row(png, image.rgb.data() + static_cast<std::size_t>(y) * image.width * 3, nullptr);
  png_read_end(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(in);
  return image;
}

RgbImage rgb_of(const VgaPicture& picture) {
  RgbImage image;
  image.width = picture.width();
  image.height = picture.height();
  image.rgb.reserve(picture.pixels().size() * 3);
  for (const std::uint8_t index : picture.pixels()) {
    const Rgb colour = picture.palette()[index];
    image.rgb.insert(image.rgb.end(), {colour.r, colour.g, colour.b});
  }
  return image;
}

std::string differing_cells(const RgbImage& expected, const RgbImage& actual) {
  // The sizes must agree before any pixel is read: at() checks no bounds.
  if (expected.width != actual.width || expected.height != actual.height) {
    return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + " instead of " +
           std::to_string(expected.width) + "x" + std::to_string(expected.height);
  }
  // Taken from the width, so both kinds of picture work: 720 pixels over 80 columns give 9, the
  // 640 of half_blocks_seen() give 8.
  const int cell_width = expected.width / Display::kCols;
  std::string out;
  int shown = 0, total = 0;
  for (int row = 0; row < expected.height / VgaPicture::kCellHeight; ++row) {
    for (int col = 0; col < Display::kCols; ++col) {
      bool same = true;
      for (int y = 0; y < VgaPicture::kCellHeight && same; ++y)
        for (int x = 0; x < cell_width && same; ++x) {
          const int px = col * cell_width + x, py = row * VgaPicture::kCellHeight + y;
          same = expected.at(px, py) == actual.at(px, py);
        }
      if (same) continue;
      ++total;
      if (shown++ < 8) out += "cell (" + std::to_string(row + 1) + ", " + std::to_string(col + 1) + ") ";
    }
  }
  if (total > shown) out += "and " + std::to_string(total - 8) + " more";
  return out;
}

bool expect_picture(const Display& display, std::string_view name, VgaPhase phase, std::source_location where) {
  const std::filesystem::path golden =
      source_dir() / "tests" / "golden" / "pictures" / (std::string(name) + ".png");
  const char* update = std::getenv("LUMO_UPDATE_GOLDEN");
  // Just the value "1" switches to writing; any other value leaves the comparison on. In this mode
  // the result tells whether the file was written.
  if (update != nullptr && std::string_view(update) == "1") {
    std::filesystem::create_directories(golden.parent_path());
    return write_screen_png(display, golden, 720, phase);
  }
  const RgbImage expected = read_png_rgb(golden);
  // A golden picture that is missing or does not decode is a failure, so a new test cannot pass
  // before its picture has been written.
  if (expected.empty()) {
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << "no golden picture " << golden << " (LUMO_UPDATE_GOLDEN=1 writes it)";
    return false;
  }
  const std::string differences = differing_cells(expected, rgb_of(*render_screen(display, 720, phase)));
  if (differences.empty()) return true;
  const std::filesystem::path actual = build_dir() / "tests" / "pictures" / (std::string(name) + ".png");
  std::filesystem::create_directories(actual.parent_path());
  // Drawn again with the same width and phase as the compared picture, so the saved file shows
  // what differed.
  write_screen_png(display, actual, 720, phase);
  ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
      << "picture differs from " << golden << " in " << differences << "; the actual one is " << actual;
  return false;
}

RgbImage half_blocks_seen(const ModelTerminal& term) {
  RgbImage image;
  image.width = term.cols() * 8;
  image.height = term.rows() * 16;
  image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  for (int row = 0; row < term.rows(); ++row) {
    for (int col = 0; col < term.cols(); ++col) {
      const ModelTerminal::RgbCell cell = term.rgb_cell(row, col);
      // Both halves start as the background, so a blank, or a glyph that is no half or full block,
      // shows the background alone.
      Rgb upper = cell.bg, lower = cell.bg;
      if (cell.glyph == "▀") upper = cell.fg;
      if (cell.glyph == "▄") lower = cell.fg;
      if (cell.glyph == "█") upper = lower = cell.fg;
      for (int y = 0; y < 16; ++y) {
        const Rgb c = y < 8 ? upper : lower;
        for (int x = 0; x < 8; ++x) {
          // Pixel rows count across the whole image: in 80 columns, row 1, col 2, y 3, x 4 is
          // pixel 19 * 640 + 20 = 12180, byte 36540.
          const std::size_t at = (static_cast<std::size_t>(row * 16 + y) * image.width + col * 8 + x) * 3;
          image.rgb[at] = c.r;
          image.rgb[at + 1] = c.g;
          image.rgb[at + 2] = c.b;
        }
      }
    }
  }
  return image;
}

namespace {

bool write_png_rgb(const RgbImage& image, const std::filesystem::path& file) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return false;
  }
  png_init_io(png, out);
  // Eight bits and three channels match RgbImage's layout, so its rows can be handed over as they
  // are.
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, image.rgb.data() + static_cast<std::size_t>(y) * image.width * 3);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Closing flushes what is still buffered, so a failed last write shows up here.
  return std::fclose(out) == 0;
}

}  // namespace

// differing_cells() divides the width by the display's columns, so the cells it names fit an image
// as wide as a terminal of that many columns.
bool expect_image(const RgbImage& image, std::string_view name, std::source_location where) {
  const std::filesystem::path golden = source_dir() / "tests" / "golden" / "pictures" / (std::string(name) + ".png");
  const char* update = std::getenv("LUMO_UPDATE_GOLDEN");
  if (update != nullptr && std::string_view(update) == "1") {
    std::filesystem::create_directories(golden.parent_path());
    return write_png_rgb(image, golden);
  }
  const RgbImage expected = read_png_rgb(golden);
  if (expected.empty()) {
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << "no golden picture " << golden << " (LUMO_UPDATE_GOLDEN=1 writes it)";
    return false;
  }
  const std::string differences = differing_cells(expected, image);
  if (differences.empty()) return true;
  const std::filesystem::path actual = build_dir() / "tests" / "pictures" / (std::string(name) + ".png");
  std::filesystem::create_directories(actual.parent_path());
  write_png_rgb(image, actual);
  ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
      << "picture differs from " << golden << " in " << differences << "; the actual one is " << actual;
  return false;
}

}  // namespace lumo::test
