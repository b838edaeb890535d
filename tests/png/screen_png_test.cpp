/*
 * Draws on a text display, writes it out as a PNG and reads that file back with libpng, so that
 * colours, glyph shapes, sizes and the stored font name are checked on the finished picture. The
 * fixture holds the display and a temporary directory for one test; a second write in the same
 * test replaces the same file. Where only glyph pixels matter, the rendered screen is compared
 * directly, without a file.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/png.h"
#include "platform/rom_font.h"
#include "tests/harness/temp_dir.h"

namespace lumo {
namespace {

struct PngPicture {
  int width_px = 0;
  int height_px = 0;
  std::vector<std::uint8_t> rgb;
  std::string font_text;

  // Packs a pixel as 0xRRGGBB. At width 640, x 3 and y 1 start at byte (640 + 3) * 3 = 1929.
  // Nothing is range-checked, so the picture must have been read and x and y must lie inside it.
  std::uint32_t at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width_px + x) * 3;
    return (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
  }
};

// Reads a PNG back with libpng, expanded to 8-bit RGB.
PngPicture read_png(const std::filesystem::path& file) {
  PngPicture picture;
  std::FILE* in = std::fopen(file.c_str(), "rb");
  // A failed read gives a picture of width 0, which the size checks catch before a pixel is looked
  // up.
  if (in == nullptr) return picture;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handler given, libpng reports a failure by jumping back to here, so this branch
  // must free its structs and close the file itself.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    picture.width_px = 0;
    return picture;
  }
  png_init_io(png, in);
  png_read_info(png, info);
  // These conversions have to be set after the header is read and before png_read_update_info,
  // which applies them. They turn palette pixels into three bytes each, the layout that the buffer
  // size and row offsets below count on.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_read_update_info(png, info);
  picture.width_px = static_cast<int>(png_get_image_width(png, info));
  picture.height_px = static_cast<int>(png_get_image_height(png, info));
  picture.rgb.resize(static_cast<std::size_t>(picture.width_px) * picture.height_px * 3);
  for (int y = 0; y < picture.height_px; ++y)
    png_read_row(png, picture.rgb.data() + static_cast<std::size_t>(y) * picture.width_px * 3, nullptr);
  // Text chunks may follow the image data, so the texts are asked for only after the file's end
  // has been read.
  png_read_end(png, info);
  png_textp texts = nullptr;
  int text_count = 0;
  png_get_text(png, info, &texts, &text_count);
  for (int i = 0; i < text_count; ++i)
    if (std::string(texts[i].key) == "Font") picture.font_text = texts[i].text;
  // The texts belong to the info struct; the font name has been copied out by now.
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(in);
  return picture;
}

class ScreenPng : public ::testing::Test {
 protected:
  PngPicture write_and_read(int width_px = 720) {
    const std::filesystem::path file = dir_ / "screen.png";
    EXPECT_TRUE(write_screen_png(display_, file, width_px));
    return read_png(file);
  }

  // The first glyph row of byte ch in the ROM font that has pixel col lit.
  static int lit_row(std::uint8_t ch, int col) {
    // The top bit is the leftmost pixel, so col runs from 0 to 7: column 3 tests 0x10. A result of
    // -1 means that no row lights that column.
    for (int row = 0; row < 16; ++row)
      if (rom_font()[ch * 16 + row] & (0x80 >> col)) return row;
    return -1;
  }

  // temp_ must stay before dir_: members are initialised in this order, and dir_ refers to the
  // path that temp_ gives.
  test::TempDir temp_;
  const std::filesystem::path& dir_ = temp_.path();
  Display display_;
};

constexpr std::uint32_t kBlue = 0x0000AA, kWhite = 0xFFFFFF, kBlack = 0x000000;

TEST_F(ScreenPng, SizesAndPaletteOfAPlainScreen) {
  // 80 columns of 8 or 9 pixels make 640 or 720, and 25 rows of 16 make 400.
  for (const int width_px : {640, 720}) {
    const PngPicture picture = write_and_read(width_px);
    ASSERT_EQ(picture.width_px, width_px);
    ASSERT_EQ(picture.height_px, 400);
    EXPECT_EQ(picture.at(0, 0), kBlack);
    EXPECT_EQ(picture.at(width_px - 1, 399), kBlack);
    EXPECT_EQ(picture.font_text, "ROM");
  }
  // Full blocks in every colour: each cell shows its foreground exactly.
  constexpr std::uint32_t kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                      0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                      0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int colour = 0; colour < 16; ++colour) display_.put(2, 1 + colour, 0xDB, static_cast<std::uint8_t>(colour));
  const PngPicture picture = write_and_read(640);
  // The sample lies well inside the cell: colour 5 is in column 6, pixels 40 to 47, and is read at
  // x 43, y 23.
  for (int colour = 0; colour < 16; ++colour) EXPECT_EQ(picture.at(colour * 8 + 3, 16 + 7), kVga[colour]) << colour;
}

TEST_F(ScreenPng, WhiteOnBlueCellAndBlinking) {
  display_.put(1, 1, 'A', 0x1F);
  display_.put(1, 2, 'A', 0x9F);  // blinking 15 on 1
  const int row = lit_row('A', 3);
  ASSERT_GE(row, 0) << "the ROM font's A has no pixel in column 3";
  PngPicture picture = write_and_read();
  EXPECT_EQ(picture.at(3, row), kWhite);
  EXPECT_EQ(picture.at(0, 0), kBlue);
  EXPECT_EQ(picture.at(9 + 3, row), kWhite) << "a blinking cell is shown lit by default";
  EXPECT_EQ(picture.at(9, 0), kBlue);

  display_.set_blink_enabled(false);  // bit 7 now selects bright backgrounds
  picture = write_and_read();
  // With blinking off, 0x9F is white on background 9, the bright blue, instead of blinking white
  // on 1.
  EXPECT_EQ(picture.at(9, 0), 0x5555FFu);
  EXPECT_EQ(picture.at(9 + 3, row), kWhite);
}

TEST_F(ScreenPng, NinthColumnRepeatsTheEighthOnlyForLineDrawing) {
  struct Case {
    std::uint8_t ch;
    bool ninth_lit;
  };
  // The lit cases lie in 0xC0 to 0xDF, the range whose eighth column the VGA repeats; the others
  // lie outside it and get background there.
  constexpr Case kCases[] = {{0xC4, true}, {0xDB, true}, {0xCD, true}, {'A', false}, {0xB3, false}, {0xB0, false}};
  for (int i = 0; i < static_cast<int>(std::size(kCases)); ++i) display_.put(3, 1 + i, kCases[i].ch, 0x1F);
  const PngPicture picture = write_and_read();
  for (int i = 0; i < static_cast<int>(std::size(kCases)); ++i) {
    const int row = lit_row(kCases[i].ch, 7);
    // Screen row 3 starts at y 32. A glyph with nothing lit in column 7 has no row to point at, so
    // its top row is used.
    const int y = 32 + (row < 0 ? 0 : row);
    const std::uint32_t eighth = picture.at(i * 9 + 7, y), ninth = picture.at(i * 9 + 8, y);
    if (kCases[i].ninth_lit) {
      ASSERT_GE(row, 0) << int(kCases[i].ch);
      EXPECT_EQ(eighth, kWhite) << int(kCases[i].ch);
      EXPECT_EQ(ninth, kWhite) << int(kCases[i].ch);
    } else {
      EXPECT_EQ(ninth, kBlue) << int(kCases[i].ch);
    }
  }
}

TEST_F(ScreenPng, LoadedFontChangesTheLetters) {
  display_.put(1, 1, 'A', 0x1F);
  display_.set_hardware_cursor(25, 80);  // its underline would hide two rows of the A
  const std::vector<std::uint8_t> rom_pixels = render_screen(display_, 640)->pixels();
  std::vector<std::uint8_t> glyphs(rom_font().begin(), rom_font().end());
  // Flipping the bits makes each of the cell's 128 pixels differ, so a single glyph row still
  // taken from the ROM font would show.
  for (int row = 0; row < 16; ++row) glyphs['A' * 16 + row] = static_cast<std::uint8_t>(~glyphs['A' * 16 + row]);
  display_.load_font("med", glyphs);
  const std::vector<std::uint8_t> med_pixels = render_screen(display_, 640)->pixels();
  ASSERT_EQ(rom_pixels.size(), med_pixels.size());
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_NE(rom_pixels[y * 640 + x], med_pixels[y * 640 + x]) << x << ',' << y;
  EXPECT_EQ(write_and_read().font_text, "med");

  // A font is 256 glyphs of 16 bytes, 4096 in all; 100 bytes bring back the ROM picture, not the
  // "med" font loaded before.
  display_.load_font("bad", std::vector<std::uint8_t>(100, 0xFF));  // not a font: ROM glyphs
  EXPECT_EQ(render_screen(display_, 640)->pixels(), rom_pixels);
}

TEST_F(ScreenPng, RefusesOddWidthsAndUnwritablePlaces) {
  for (const int width_px : {0, 639, 800}) {
    EXPECT_FALSE(write_screen_png(display_, dir_ / "odd.png", width_px)) << width_px;
    EXPECT_FALSE(render_screen(display_, width_px).has_value());
  }
  // A refused width must be noticed before the file is created.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "odd.png"));
  EXPECT_FALSE(write_screen_png(display_, dir_ / "no" / "such" / "dir.png"));
  // The missing directories are not made either, so a failed write leaves nothing behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

}  // namespace
}  // namespace lumo
