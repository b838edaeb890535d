// The pixel mode's parts: the encoders decoded again by the test terminal
// (tests/harness/pixel_terminal.h), the renderer's frames on it, the cell
// scaling, and the choice of mode from the terminal's answers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/terminal/colour_query.h"
#include "platform/terminal/indexed_png.h"
#include "platform/terminal/kitty_graphics.h"
#include "platform/terminal/pixel_image.h"
#include "platform/terminal/pixel_mode.h"
#include "platform/terminal/pixel_renderer.h"
#include "platform/terminal/sixel.h"
#include "platform/terminal/terminal_query.h"
#include "platform/vga_picture.h"
#include "tests/harness/pixel_terminal.h"

namespace lumo {
namespace {

using test::PixelCanvas;

// A random cell at (row, col): its glyph drawn first, then its attribute
// (as arguments their order would be the compiler's).
void put_random(Display& display, int row, int col, std::mt19937& random) {
  const auto ch = static_cast<std::uint8_t>(random());
  display.put(row, col, ch, static_cast<std::uint8_t>(random()));
}

// A screen of every glyph and colour, some cells blinking, the cursor inside.
void fill_randomly(Display& display, unsigned seed) {
  std::mt19937 random(seed);
  for (int row = 1; row <= Display::kRows; ++row) {
    for (int col = 1; col <= Display::kCols; ++col) put_random(display, row, col, random);
  }
  display.set_hardware_cursor(12, 40);
}

// Where the canvas differs from the picture scaled to the cells (in the
// nearest VGA colour: sixel's are in percent), as
// "(x,y) " for the first few pixels; empty when it shows the picture.
std::string canvas_mismatches(const PixelCanvas& canvas, const VgaPicture& picture, CellPixels cell, int row0 = 0,
                              int col0 = 0) {
  const IndexedImage want = scale_cells(picture, CellRect{0, 0, Display::kRows, Display::kCols}, cell);
  std::string out;
  for (const PixelCanvas::Point at : canvas.vga_mismatches(want, col0 * cell.width, row0 * cell.height, 5)) {
    out += "(" + std::to_string(at.x) + "," + std::to_string(at.y) + ") ";
  }
  return out;
}

// Sixel: where the terminal's cursor, standing in for the VGA's, is not a
// blinking underline on the VGA cursor's cell in its foreground colour
// (shown where the VGA shows one), or where xterm's record of the images
// would draw that cell otherwise than the picture.
std::string terminal_cursor_mismatch(const PixelCanvas& canvas, const VgaPicture& picture, CellPixels cell,
                                     const Display& display, int row0, int col0, bool colour_due) {
  const PixelCanvas::Cursor& cursor = canvas.cursor();
  if (!PixelRenderer::cursor_shows(display)) return cursor.shown ? "the cursor shown where none shows" : "";
  const int row = display.cursor_row() - 1, col = display.cursor_col() - 1;
  if (!cursor.shown) return "the cursor hidden";
  if (cursor.row != row0 + row || cursor.col != col0 + col) return "the cursor elsewhere";
  if (cursor.shape != 3) return "the cursor no blinking underline";
  const Rgb fg = vga_rgb(display.cells()[static_cast<std::size_t>(row * Display::kCols + col)].attr & 0x0F);
  if (colour_due && (!cursor.coloured || std::abs(cursor.colour.r - fg.r) > 1 || std::abs(cursor.colour.g - fg.g) > 1 ||
                     std::abs(cursor.colour.b - fg.b) > 1))
    return "the cursor in another colour";
  const IndexedImage want = scale_cells(picture, CellRect{row, col, 1, 1}, cell);
  for (int y = 0; y < cell.height; ++y) {
    for (int x = 0; x < cell.width; ++x) {
      const Rgb shown = canvas.recorded_at((col0 + col) * cell.width + x, (row0 + row) * cell.height + y);
      if (test::near_vga_colour(shown) != want.pixels[static_cast<std::size_t>(y) * want.width + x])
        return "xterm's record draws the cursor's cell otherwise";
    }
  }
  return "";
}

// Where the canvas at now_us differs from the picture the terminal should
// show then: the VGA's phase, as a terminal with that attention shows it
// (in sixel the terminal's own cursor instead of the VGA's; its colour,
// colour_due, comes with a frame that changes nothing else).
std::string shown_mismatches(PixelCanvas& canvas, PixelMode mode, CellPixels cell, const Display& display,
                             std::int64_t now_us, int row0 = 0, int col0 = 0, Attention attention = {},
                             bool colour_due = true) {
  canvas.set_time(now_us);
  VgaPicture picture(vga_cell_width_for(cell));
  VgaPhase phase = shown_phase(now_us, attention);
  if (mode == PixelMode::sixel) phase.cursor_lit = false;
  picture.update(display, phase);
  std::string out = canvas_mismatches(canvas, picture, cell, row0, col0);
  if (mode == PixelMode::sixel) out += terminal_cursor_mismatch(canvas, picture, cell, display, row0, col0, colour_due);
  return out;
}

TEST(PixelImage, CellWidthScalesInWholeStepsWhereItCan) {
  struct Case {
    CellPixels cell;
    int vga_width;
  } const kCases[] = {{{9, 16}, 9},  {{18, 32}, 9}, {{8, 16}, 8}, {{16, 30}, 8},
                      {{10, 20}, 9}, {{6, 13}, 9},  {{72, 20}, 9}};
  for (const Case& c : kCases) {
    EXPECT_EQ(vga_cell_width_for(c.cell), c.vga_width) << c.cell.width << "x" << c.cell.height;
  }
}

TEST(PixelImage, DoubledCellsRepeatEachPixel) {
  Display display;
  fill_randomly(display, 3);
  VgaPicture picture(9);
  picture.update(display, VgaPhase{});
  const CellRect rect{5, 10, 3, 4};
  const IndexedImage doubled = scale_cells(picture, rect, CellPixels{18, 32});
  ASSERT_EQ(doubled.width, 4 * 18);
  ASSERT_EQ(doubled.height, 3 * 32);
  for (int y = 0; y < doubled.height; ++y) {
    for (int x = 0; x < doubled.width; ++x) {
      ASSERT_EQ(doubled.pixels[static_cast<std::size_t>(y) * doubled.width + x],
                picture.at(10 * 9 + x / 2, 5 * 16 + y / 2))
          << x << "," << y;
    }
  }
}

// Smaller cells leave out the lines the glyphs leave blank (the ninth and
// eighth columns, the last and first rows) before sampling at the centres;
// larger ones sample at the centres.
TEST(PixelImage, SmallerCellsLeaveOutTheBlankLinesFirst) {
  Display display;
  fill_randomly(display, 3);
  VgaPicture picture(9);
  picture.update(display, VgaPhase{});
  struct Case {
    CellPixels cell;
    std::vector<int> columns, rows;
  } const kCases[] = {
      {{9, 16}, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {{8, 15}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {{7, 14}, {0, 1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {{6, 13}, {0, 1, 2, 4, 5, 6}, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {{5, 10}, {0, 2, 3, 4, 6}, {2, 3, 5, 6, 7, 9, 10, 11, 13, 14}},
      {{10, 19}, {0, 1, 2, 3, 4, 4, 5, 6, 7, 8}, {0, 1, 2, 2, 3, 4, 5, 6, 7, 8, 8, 9, 10, 11, 12, 13, 13, 14, 15}},
  };
  const CellRect rect{5, 10, 3, 4};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.cell.width << "x" << c.cell.height);
    EXPECT_EQ(cell_lines(c.cell.width, 9, {8, 7}), c.columns);
    EXPECT_EQ(cell_lines(c.cell.height, 16, {15, 0, 1}), c.rows);
    const IndexedImage scaled = scale_cells(picture, rect, c.cell);
    for (int y = 0; y < scaled.height; ++y) {
      for (int x = 0; x < scaled.width; ++x) {
        const int from_x = (rect.col + x / c.cell.width) * 9 + c.columns[static_cast<std::size_t>(x % c.cell.width)];
        const int from_y = (rect.row + y / c.cell.height) * 16 + c.rows[static_cast<std::size_t>(y % c.cell.height)];
        ASSERT_EQ(scaled.pixels[static_cast<std::size_t>(y) * scaled.width + x], picture.at(from_x, from_y))
            << x << "," << y;
      }
    }
  }
}

// Random cells (many colours a band), a blank screen (one colour a band:
// only the run over the whole band), whole and uneven steps of scale, and
// bands of every height the last can have.
TEST(Sixel, DecodesToTheImageInTheVgaColours) {
  Display random_cells;
  fill_randomly(random_cells, 5);
  const Display blank;
  struct Case {
    const Display* display;
    CellRect rect;
    CellPixels cell;
  } const kCases[] = {{&random_cells, {0, 0, Display::kRows, Display::kCols}, {10, 19}},
                      {&random_cells, {7, 3, 1, 11}, {10, 19}},
                      {&random_cells, {0, 0, Display::kRows, Display::kCols}, {18, 32}},
                      {&random_cells, {2, 5, 3, 7}, {6, 13}},
                      {&random_cells, {4, 0, 1, 1}, {9, 17}},
                      {&random_cells, {1, 1, 2, 4}, {8, 12}},
                      {&blank, {0, 0, Display::kRows, Display::kCols}, {9, 16}},
                      {&blank, {3, 3, 1, 2}, {9, 15}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.cell.width << "x" << c.cell.height << " " << c.rect.rows << "x"
                                    << c.rect.cols);
    VgaPicture picture(vga_cell_width_for(c.cell));
    picture.update(*c.display, VgaPhase{});
    const IndexedImage image = scale_cells(picture, c.rect, c.cell);
    const std::string bytes = encode_sixel(image);
    ASSERT_TRUE(bytes.starts_with("\x1bP0;1;0q") && bytes.ends_with("\x1b\\"));
    std::string error;
    const test::DecodedImage decoded = test::decode_sixel(bytes.substr(8, bytes.size() - 10), error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(decoded.width, image.width);
    ASSERT_EQ(decoded.height, image.height);
    for (int y = 0; y < decoded.height; ++y) {
      for (int x = 0; x < decoded.width; ++x) {
        ASSERT_TRUE(decoded.painted[static_cast<std::size_t>(y) * decoded.width + x]) << x << "," << y;
        ASSERT_EQ(test::near_vga_colour(decoded.at(x, y)), image.pixels[static_cast<std::size_t>(y) * image.width + x])
            << x << "," << y;
      }
    }
  }
}

TEST(KittyGraphics, Base64OfEveryTailLength) {
  struct Case {
    std::string_view in;
    const char* out;
  } const kCases[] = {{"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
                      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string_view("\xff\x00\x80", 3), "/wCA"}};
  for (const Case& c : kCases) EXPECT_EQ(base64(c.in), c.out) << c.out;
}

// What zlib says of the PNG's one IDAT read to its end, checksum and all
// (libpng may stop at the last row); empty when all is well.
std::string idat_error(const std::string& png) {
  const std::size_t type = png.find("IDAT");
  if (type == std::string::npos || type < 4) return "no IDAT";
  std::size_t length = 0;
  for (std::size_t i = type - 4; i < type; ++i) length = length << 8 | static_cast<unsigned char>(png[i]);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return "inflateInit";
  std::vector<unsigned char> sink(1 << 16);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(png.data() + type + 4));
  z.avail_in = static_cast<uInt>(length);
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = sink.data();
    z.avail_out = static_cast<uInt>(sink.size());
    status = inflate(&z, Z_NO_FLUSH);
  }
  const bool whole = z.avail_in == 0;
  inflateEnd(&z);
  if (status != Z_STREAM_END) return "zlib: " + std::to_string(status);
  return whole ? "" : "bytes after the stream";
}

// The PNG writer's own deflate: runs and repeated rows of every length
// around the codes' edges (3, 258, 259, 260, ...), odd widths, 256 colours,
// rows too long for a match with the row above, pieces repeated along the
// row (as a glyph's in many cells) and noise over many blocks.
TEST(IndexedPng, DecodesToTheImageForEveryShapeOfRun) {
  struct Case {
    const char* name;
    int width, height, colours;
    int run;     // pixels of one colour in a row before the pattern changes
    int period;  // 0, or: pixels repeat those this far to the left, but in every fourth stretch
  } const kCases[] = {{"one pixel", 1, 1, 16, 1, 0},
                      {"odd width, noise", 7, 5, 16, 1, 0},
                      {"runs of 3", 61, 9, 16, 3, 0},
                      {"runs at the longest match", 516, 4, 16, 516, 0},
                      {"one past it", 519, 3, 16, 519, 0},
                      {"two past it", 520, 3, 16, 520, 0},
                      {"mode 13h noise", 333, 7, 256, 1, 0},
                      {"mode 13h runs", 640, 6, 256, 37, 0},
                      {"rows past the window", 33000, 3, 256, 9, 0},
                      {"cells repeated along the row", 1440, 40, 16, 2, 18},
                      {"glyph pieces, odd period", 723, 30, 16, 1, 9},
                      {"noise over many blocks", 1440, 64, 16, 1, 0},
                      {"mode 13h noise over many blocks", 640, 120, 256, 1, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    IndexedImage image;
    image.width = c.width;
    image.height = c.height;
    image.colours = c.colours;
    for (int i = 0; i < 256; ++i) {
      image.palette[static_cast<std::size_t>(i)] =
          Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)};
    }
    std::mt19937 random(static_cast<unsigned>(c.width * 31 + c.height));
    for (int y = 0; y < c.height; ++y) {
      // Every other row repeats the one above, as a scaled picture's do.
      for (int x = 0; x < c.width; ++x) {
        const bool repeat = y % 2 == 1 && y != 3;
        const bool periodic = c.period > 0 && x >= c.period && (x / c.period) % 4 != 0;
        image.pixels.push_back(repeat     ? image.pixels[image.pixels.size() - static_cast<std::size_t>(c.width)]
                               : periodic ? image.pixels[image.pixels.size() - static_cast<std::size_t>(c.period)]
                               : x % c.run == 0 || c.run == 1
                                   ? static_cast<std::uint8_t>(random() % static_cast<unsigned>(c.colours))
                                   : image.pixels.back());
      }
    }
    const std::string png = indexed_png(image);
    EXPECT_EQ(idat_error(png), "");
    std::string error;
    const test::DecodedImage decoded = test::decode_kitty_png(base64(png), error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(decoded.width, c.width);
    ASSERT_EQ(decoded.height, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const Rgb want = image.palette[image.pixels[static_cast<std::size_t>(y) * c.width + x]];
        const Rgb got = decoded.at(x, y);
        ASSERT_TRUE(want.r == got.r && want.g == got.g && want.b == got.b) << x << "," << y;
      }
    }
  }
}

TEST(KittyGraphics, AShownImageDecodesToThePictureAndDeletesTakeItAway) {
  Display display;
  fill_randomly(display, 7);
  VgaPicture picture(9);
  picture.update(display, VgaPhase{});
  const CellPixels cell{9, 18};
  PixelCanvas canvas(Display::kCols, Display::kRows, cell.width, cell.height);
  canvas.feed("\x1b[1;1H" +
              kitty_show(scale_cells(picture, CellRect{0, 0, Display::kRows, Display::kCols}, cell), 100));
  EXPECT_EQ(canvas.errors(), "");
  EXPECT_EQ(canvas_mismatches(canvas, picture, cell), "");
  canvas.feed(kitty_delete(100));
  EXPECT_EQ(canvas.kitty_images(), 0);
  canvas.feed("\x1b[3;5H" + kitty_show(scale_cells(picture, CellRect{0, 0, 1, 1}, cell), 101) + kitty_delete_all());
  EXPECT_EQ(canvas.errors(), "");
  EXPECT_EQ(canvas.kitty_images(), 0);
}

TEST(PixelRenderer, ChangedRectsJoinTouchingRowsAndKeepDistantOnesApart) {
  Display display;
  VgaPicture picture(9);
  picture.update(display, VgaPhase{false, false});
  const std::vector<std::uint8_t> before = picture.pixels();
  display.put(8, 10, 'A', 0x1F);   // row 8
  display.put(9, 12, 'B', 0x1F);   // touches row 8's columns? no: 10 vs 12
  display.put(9, 10, 'C', 0x1F);   // now it does
  display.put(19, 70, 'D', 0x1F);  // far below
  const PixelRect changed = picture.update(display, VgaPhase{false, false});
  const std::vector<CellRect> rects = PixelRenderer::changed_rects(before, picture.pixels(), 9, changed);
  ASSERT_EQ(rects.size(), 2U);
  EXPECT_EQ(rects[0], (CellRect{7, 9, 2, 3}));
  EXPECT_EQ(rects[1], (CellRect{18, 69, 1, 1}));
}

// Frame after frame of a changing screen, in both protocols and several
// cell sizes: the terminal shows the picture after each, and nothing is
// sent for a frame that changes nothing.
TEST(PixelRenderer, EveryFrameLeavesThePictureOnTheTerminal) {
  struct Case {
    PixelMode mode;
    CellPixels cell;
    int cols, rows;
  } const kCases[] = {{PixelMode::sixel, {9, 16}, 80, 25},
                      {PixelMode::sixel, {6, 13}, 80, 25},
                      {PixelMode::sixel, {10, 20}, 84, 29},
                      {PixelMode::kitty, {9, 18}, 80, 25},
                      {PixelMode::kitty, {16, 32}, 81, 26}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(pixel_mode_name(c.mode)) + " " + std::to_string(c.cell.width) + "x" +
                 std::to_string(c.cell.height));
    Display display;
    fill_randomly(display, 11);
    PixelRenderer renderer(c.mode, c.cell);
    renderer.set_terminal_size(c.cols, c.rows);
    PixelCanvas canvas(c.cols, c.rows, c.cell.width, c.cell.height);
    const int row0 = (c.rows - 25) / 2, col0 = (c.cols - 80) / 2;
    std::mt19937 random(17);
    for (int round = 0; round < 30; ++round) {
      const std::int64_t now_us = round * 101'300;  // through every phase
      canvas.set_time(now_us);
      canvas.feed(renderer.frame(display, now_us, {}));
      ASSERT_EQ(canvas.errors(), "") << "round " << round;
      ASSERT_EQ(canvas.scrolled(), 0) << "round " << round << ": the screen scrolled";
      ASSERT_EQ(canvas.reverse_indexes(), 0) << "round " << round << ": xterm's record would not follow";
      ASSERT_EQ(shown_mismatches(canvas, c.mode, c.cell, display, now_us, row0, col0, {}, false), "")
          << "round " << round;
      canvas.feed(renderer.frame(display, now_us, {}));  // the screen stands: the cursor's colour
      ASSERT_EQ(shown_mismatches(canvas, c.mode, c.cell, display, now_us, row0, col0), "") << "round " << round;
      EXPECT_EQ(renderer.frame(display, now_us, {}), "") << "round " << round;
      const int changes = static_cast<int>(random() % 6);
      for (int i = 0; i < changes; ++i) {
        const int row = 1 + static_cast<int>(random() % 25);
        put_random(display, row, 1 + static_cast<int>(random() % 80), random);
      }
      if (round % 5 == 0) display.set_hardware_cursor(1 + static_cast<int>(random() % 25), 25);
    }
    EXPECT_LE(canvas.kitty_images() - canvas.kitty_animations(), 49) << "images piled up";
    canvas.feed(renderer.removal());
    EXPECT_EQ(canvas.kitty_images(), 0);
  }
}

// Mid-phase times from from_us on, a few of each phase, and some a few
// loops later: kitty's frames are whole milliseconds, so the moments
// within a millisecond or two of an edge are left out.
std::vector<std::int64_t> mid_phase_times(std::int64_t from_us) {
  std::vector<std::int64_t> out;
  std::int64_t edge = next_vga_phase_change_us(from_us);
  out.push_back(from_us + 500);
  for (int i = 0; i < 9; ++i, edge = next_vga_phase_change_us(edge)) out.push_back(edge + 57'000);
  for (const std::int64_t later : {7'000'000, 31'000'000}) {
    const std::int64_t far = next_vga_phase_change_us(from_us + later);
    for (int i = 0; i < 4; ++i) out.push_back(far + 20'000 + i * 114'286);
  }
  return out;
}

// Kitty runs the phase edges itself: the cursor's cell and the blinking
// cells are animations whose frames are their looks in each phase, in the
// VGA's phase from wherever they start, and the program sends nothing at
// the edges. A change of the cells, of the cursor's place or of the focus
// replaces the animations it touches.
TEST(PixelRenderer, KittyAnimatesThePhasesAndNothingIsSentAtTheEdges) {
  struct Case {
    const char* what;
    CellPixels cell;
    bool cursor_on_blinking_cell;
  } const kCases[] = {{"9x18", {9, 18}, false}, {"18x32, the cursor on a blinking cell", {18, 32}, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Display display;
    for (int col = 1; col <= Display::kCols; ++col) display.put(10, col, 'a' + col % 26, 0x1E);
    for (int col = 30; col < 36; ++col) display.put(4, col, 'B', 0x9E);  // blinking, two places
    display.put(20, 70, '*', 0xCF);
    display.set_hardware_cursor(c.cursor_on_blinking_cell ? 4 : 10, c.cursor_on_blinking_cell ? 32 : 5);
    PixelRenderer renderer(PixelMode::kitty, c.cell);
    PixelCanvas canvas(Display::kCols, Display::kRows, c.cell.width, c.cell.height);
    EXPECT_EQ(renderer.edges_sent(display), (PixelRenderer::Follows{false, false}));
    std::int64_t start_us = 1'234'567;  // within a phase, not at an edge
    const auto check_from = [&](std::int64_t from_us, Attention attention) {
      for (const std::int64_t now_us : mid_phase_times(from_us)) {
        SCOPED_TRACE("at " + std::to_string(now_us) + " us");
        ASSERT_EQ(shown_mismatches(canvas, PixelMode::kitty, c.cell, display, now_us, 0, 0, attention), "");
        ASSERT_EQ(renderer.frame(display, now_us, attention), "") << "a phase edge sent";
      }
    };
    canvas.set_time(start_us);
    canvas.feed(renderer.frame(display, start_us, {}));
    ASSERT_EQ(canvas.errors(), "");
    EXPECT_EQ(canvas.kitty_animations(), 3) << "the cursor and two groups of blinking cells";
    check_from(start_us, {});

    // Unfocused: the cursor stands lit, the blinking cells go on.
    start_us += 40'000'000;
    const Attention away{false, true};
    canvas.set_time(start_us);
    canvas.feed(renderer.frame(display, start_us, away));
    ASSERT_EQ(canvas.errors(), "");
    EXPECT_EQ(canvas.kitty_animations(), 2);
    check_from(start_us, away);
    start_us += 1'000'003;
    canvas.set_time(start_us);
    canvas.feed(renderer.frame(display, start_us, {}));
    check_from(start_us, {});

    // The cursor moves, a blinking cell changes, one stops blinking.
    start_us += 2'345'678;
    display.set_hardware_cursor(15, 8);
    display.put(4, 31, 'C', 0x9A);
    display.put(20, 70, '*', 0x4F);
    canvas.set_time(start_us);
    canvas.feed(renderer.frame(display, start_us, {}));
    ASSERT_EQ(canvas.errors(), "");
    EXPECT_EQ(canvas.kitty_animations(), 2);
    check_from(start_us, {});
    canvas.feed(renderer.removal());
    EXPECT_EQ(canvas.kitty_images(), 0);
  }
}

// The frames of one loop: the card's looks in turn, every gap a cursor
// phase (114 or 115 ms) or a blink phase (228 or 229 ms) but the two
// pieces of the phase it starts in, and the loop's whole milliseconds.
TEST(PixelRenderer, AnimationFramesFollowTheCardsEdges) {
  struct Case {
    PixelRenderer::Follows follows;
    int phase_ms;
    int loop_ms;
  } const kCases[] = {{{true, false}, 114, 1600}, {{false, true}, 228, 3200}, {{true, true}, 114, 3200}};
  for (const Case& c : kCases) {
    for (const std::int64_t start_us : {std::int64_t{0}, std::int64_t{5'000'000}, std::int64_t{7'777'777}}) {
      SCOPED_TRACE(std::to_string(c.loop_ms) + " ms from " + std::to_string(start_us));
      const std::vector<PixelRenderer::AnimationFrame> frames = PixelRenderer::animation_frames(c.follows, start_us);
      int total = 0;
      std::int64_t at_ms = 0;
      for (std::size_t i = 0; i < frames.size(); ++i) {
        const VgaPhase phase = vga_phase_at(start_us + at_ms * 1000 + 1000);
        const int look =
            (c.follows.cursor && !phase.cursor_lit ? 1 : 0) | (c.follows.blink && !phase.blink_lit ? 2 : 0);
        EXPECT_EQ(frames[i].look, look) << "frame " << i;
        if (i > 0 && i + 1 < frames.size()) {
          EXPECT_GE(frames[i].gap_ms, c.phase_ms) << "frame " << i;
          EXPECT_LE(frames[i].gap_ms, c.phase_ms + 1) << "frame " << i;
        }
        at_ms += frames[i].gap_ms;
        total += frames[i].gap_ms;
      }
      EXPECT_EQ(total, c.loop_ms);
    }
  }
  EXPECT_TRUE(PixelRenderer::animation_frames({}, 0).empty());
}

// A text window scrolling a line at a time, down and back up, with a
// change beside it now and then (a status cell, a highlight across the
// window's top edge): the terminal moves the rows (its scroll region; in
// sixel up only) and shows the picture after every frame, and the steps
// cost a fraction of sending the window's rows again each time.
TEST(PixelRenderer, AScrollingWindowIsMovedByTheTerminal) {
  struct Case {
    PixelMode mode;
    CellPixels cell;
    int cols, rows;
    bool animation = true;  // kitty: the terminal runs animations, so it is kitty
  } const kCases[] = {{PixelMode::sixel, {9, 16}, 80, 25},
                      {PixelMode::sixel, {6, 13}, 82, 27},
                      {PixelMode::kitty, {9, 18}, 80, 25},
                      {PixelMode::kitty, {18, 32}, 81, 26},
                      {PixelMode::kitty, {8, 17}, 110, 28, false}};
  constexpr int kTop = 8, kBottom = 18;  // the window's rows, 1-based
  const auto line_text = [](int line, int col) {
    return static_cast<std::uint8_t>(col % 7 == 0 ? ' ' : 'A' + (line * 5 + col) % 26);
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(pixel_mode_name(c.mode)) + " " + std::to_string(c.cell.width) + "x" +
                 std::to_string(c.cell.height));
    Display display;
    fill_randomly(display, 23);
    display.set_hardware_cursor(30, 1);  // off the screen: no cursor edges
    const auto show_lines = [&](int first) {
      for (int row = kTop; row <= kBottom; ++row) {
        for (int col = 1; col <= Display::kCols; ++col) {
          display.put(row, col, line_text(first + row - kTop, col), col < 3 || col > 78 ? 0x1E : 0x17);
        }
      }
    };
    show_lines(0);
    PixelRenderer renderer(c.mode, c.cell);
    renderer.set_terminal_size(c.cols, c.rows);
    renderer.set_kitty_animation(c.animation);
    PixelCanvas canvas(c.cols, c.rows, c.cell.width, c.cell.height);
    VgaPicture picture(vga_cell_width_for(c.cell));
    canvas.feed(renderer.frame(display, 0, {}));
    picture.update(display, VgaPhase{});
    // What a step costs without the scroll: the window's rows again.
    const std::size_t window_bytes =
        c.mode == PixelMode::sixel
            ? encode_sixel(scale_cells(picture, CellRect{kTop - 1, 0, kBottom - kTop + 1, Display::kCols}, c.cell))
                  .size()
            : kitty_show(scale_cells(picture, CellRect{kTop - 1, 0, kBottom - kTop + 1, Display::kCols}, c.cell), 1)
                  .size();
    std::size_t sent = 0;
    const int steps[] = {1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 6, 7, 9, 12, 11, 10};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      show_lines(steps[i]);
      if (i == 5) display.put(3, 70, '*', 0x4F);  // beside the window
      if (i == 9) {                               // across its top edge
        for (int col = 20; col < 30; ++col) display.put(kTop - 1, col, '#', 0x70);
        display.put(kTop, 25, '#', 0x70);
      }
      const std::string bytes = renderer.frame(display, 0, {});
      sent += bytes.size();
      canvas.feed(bytes);
      ASSERT_EQ(canvas.errors(), "");
      ASSERT_EQ(canvas.scrolled(), 0);
      ASSERT_EQ(shown_mismatches(canvas, c.mode, c.cell, display, 0, (c.rows - 25) / 2, (c.cols - 80) / 2), "");
    }
    if (!c.animation) {
      // Not kitty itself: how it would move the images is unknown, so no
      // region scrolls; the moved rows are sent.
      EXPECT_EQ(canvas.row_moves(), 0);
      continue;
    }
    // Sixel moves rows up only (xterm's record).
    EXPECT_LT(sent, std::size(steps) * window_bytes / (c.mode == PixelMode::kitty ? 3 : 2));
    EXPECT_GT(canvas.row_moves(), 0);
    if (c.mode == PixelMode::sixel) {
      // xterm's record moved every image with the region's rows: the
      // window brought to the front again draws from it.
      canvas.feed(renderer.frame(display, 0, Attention{false, true}));
      canvas.feed(renderer.frame(display, 0, {}));
      canvas.repaint_from_record();
      EXPECT_EQ(shown_mismatches(canvas, c.mode, c.cell, display, 0, (c.rows - 25) / 2, (c.cols - 80) / 2), "")
          << "redrawn from the record";
    }
  }
}

// Pictureview's mode 13h comes through the same picture: its 256 DAC
// colours reach the terminal, and the text screen comes back after it.
TEST(PixelRenderer, Mode13hGoesOutInTheDacColoursAndTextComesBack) {
  for (const PixelMode mode : {PixelMode::sixel, PixelMode::kitty}) {
    SCOPED_TRACE(std::string(pixel_mode_name(mode)));
    const CellPixels cell{9, 18};
    Display display;
    fill_randomly(display, 19);
    PixelRenderer renderer(mode, cell);
    PixelCanvas canvas(Display::kCols, Display::kRows, cell.width, cell.height);
    canvas.feed(renderer.frame(display, 0, {}));
    display.set_video_mode(VideoMode::graphics);
    std::vector<std::uint8_t> frame(Display::kGraphicsWidth * Display::kGraphicsHeight);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
    display.put_graphics_pixels(frame);
    canvas.feed(renderer.frame(display, 0, {}));
    ASSERT_EQ(canvas.errors(), "");
    VgaPicture picture(9);
    picture.update(display, VgaPhase{});
    IndexedImage want = scale_cells(picture, CellRect{0, 0, Display::kRows, Display::kCols}, cell);
    EXPECT_EQ(canvas.colours_unlike(want, 2), 0);
    // A fade: new DAC colours, the same indices.
    for (int i = 0; i < 256; ++i) {
      display.set_dac(i, DacColour{static_cast<std::uint8_t>(63 - i % 64), static_cast<std::uint8_t>(i % 64),
                                   static_cast<std::uint8_t>(i / 4)});
    }
    canvas.feed(renderer.frame(display, 0, {}));
    picture.update(display, VgaPhase{});
    want.palette = picture.palette();
    EXPECT_EQ(canvas.colours_unlike(want, 2), 0) << "after the DAC changed";
    display.set_video_mode(VideoMode::text);
    canvas.feed(renderer.frame(display, 0, {}));
    EXPECT_EQ(shown_mismatches(canvas, mode, cell, display, 0), "");
  }
}

// An idle frame returns at once, without comparing: nothing it draws from
// has changed. Each case changes one of those inputs right after such a
// frame; the next frames must bring the terminal up to the display again.
// Times: 170 ms is within the VGA's phase of the cursor off and blinking
// cells lit; 3.2 s is seven whole phase loops.
TEST(PixelRenderer, AChangeRightAfterAnIdleFrameIsSent) {
  constexpr std::int64_t kStartUs = 170'000;
  constexpr std::int64_t kLoopsUs = 3'200'000;
  constexpr std::int64_t kBlinkPhaseUs = 228'571;  // on to blinking cells dark, the cursor still off
  // The same calls in the same number whatever the variant, so that a
  // display drawn anew has as many changes behind it as the one before.
  const auto draw = [](Display& display, int variant) {
    for (int row = 1; row <= Display::kRows; ++row) {
      display.put_run(row, 1, "row " + std::to_string(row * (variant + 1)) + " of the screen", 0x1E);
    }
    display.put(4, 30, 'B', 0x9C);  // blinking
    display.put(12, 40, 'c', 0x1F);
    display.set_hardware_cursor(12, 40);
  };
  const auto graphics = [](Display& display, std::uint8_t shade) {
    display.set_video_mode(VideoMode::graphics);
    std::vector<std::uint8_t> frame(Display::kGraphicsWidth * Display::kGraphicsHeight);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i / 320 + shade);
    display.put_graphics_pixels(frame);
  };
  struct Step {
    std::optional<Display>& display;
    PixelRenderer& renderer;
    std::int64_t now_us;
    Attention attention;
    int row0 = 0, col0 = 0;
  };
  enum Modes { kSixel = 1, kKitty = 2, kBoth = 3 };
  struct Case {
    const char* what;
    int modes;
    bool sends;  // the change must send something (else it may)
    std::function<void(Step&)> change;
    Attention before{};
    bool in_graphics = false;
    int cols = Display::kCols, rows = Display::kRows;  // the canvas
  };
  const std::vector<Case> kCases = {
      {"a cell's glyph", kBoth, true, [](Step& s) { s.display->put(3, 7, 'Q', 0x1E); }},
      {"a cell's colours", kBoth, true, [](Step& s) { s.display->put(3, 1, 'r', 0x4E); }},
      {"the cursor's place", kBoth, true, [](Step& s) { s.display->set_hardware_cursor(20, 10); }},
      {"the cursor's cell hiding it", kBoth, true, [](Step& s) { s.display->put(12, 40, 'c', 0x11); }},
      {"the cursor onto another colour among other changes", kBoth, true,
       [](Step& s) {
         for (int col = 1; col <= 20; ++col) s.display->put(18, col, 'x', 0x4A);
         s.display->set_hardware_cursor(18, 5);
       }},
      {"a font loaded", kBoth, true,
       [](Step& s) {
         std::vector<std::uint8_t> glyphs(256 * Display::kGlyphBytes, 0x3C);
         s.display->load_font("med", glyphs);
       }},
      {"blinking turned off", kBoth, true, [](Step& s) { s.display->set_blink_enabled(false); }},
      {"the blinking cells' phase", kSixel, true, [](Step& s) { s.now_us += kBlinkPhaseUs; }},
      {"the blinking cells' phase", kKitty, false, [](Step& s) { s.now_us += kBlinkPhaseUs; }},
      {"the focus gone", kBoth, false, [](Step& s) { s.attention.focused = false; }},
      {"the focus back", kBoth, true, [](Step& s) { s.attention.focused = true; }, Attention{false, true}},
      {"mode 13h", kBoth, true, [&](Step& s) { graphics(*s.display, 40); }},
      {"a DAC colour",
       kBoth,
       true,
       [](Step& s) {
         s.display->set_dac(45, DacColour{63, 0, 0});
       },
       {},
       true},
      {"a pixel of mode 13h", kBoth, true, [](Step& s) { s.display->put_pixel(100, 150, 3); }, {}, true},
      {"text mode back", kBoth, true, [](Step& s) { s.display->set_video_mode(VideoMode::text); }, {}, true},
      {"the terminal's size",
       kBoth,
       true,
       [](Step& s) {
         s.renderer.set_terminal_size(84, 29);
         s.row0 = s.col0 = 2;
       },
       {},
       false,
       84,
       29},
      {"what the terminal shows unknown", kBoth, true, [](Step& s) { s.renderer.invalidate(); }},
      {"another display in the old one's place", kBoth, true,
       [&](Step& s) {
         s.display.emplace();
         draw(*s.display, 1);
       }},
      {"kitty's animations off", kKitty, true, [](Step& s) { s.renderer.set_kitty_animation(false); }},
  };
  const CellPixels cell{9, 16};
  // Mode 13h in the DAC's colours (it has no cursor), text as shown_mismatches sees it.
  const auto mismatches = [&](PixelCanvas& canvas, PixelMode mode, const Display& display, const Step& step) {
    if (!display.in_graphics_mode())
      return shown_mismatches(canvas, mode, cell, display, step.now_us, step.row0, step.col0, step.attention);
    VgaPicture picture(vga_cell_width_for(cell));
    picture.update(display, VgaPhase{});
    const IndexedImage want = scale_cells(picture, CellRect{0, 0, Display::kRows, Display::kCols}, cell);
    std::string out;
    for (int y = 0; y < want.height && out.size() < 40; ++y) {
      for (int x = 0; x < want.width && out.size() < 40; ++x) {
        const Rgb expected = picture.palette()[want.pixels[static_cast<std::size_t>(y) * want.width + x]];
        const Rgb shown = canvas.at(step.col0 * cell.width + x, step.row0 * cell.height + y);
        if (std::abs(expected.r - shown.r) > 2 || std::abs(expected.g - shown.g) > 2 ||
            std::abs(expected.b - shown.b) > 2)
          out += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
      }
    }
    return out;
  };
  for (const PixelMode mode : {PixelMode::sixel, PixelMode::kitty}) {
    for (const Case& c : kCases) {
      if ((c.modes & (mode == PixelMode::sixel ? kSixel : kKitty)) == 0) continue;
      SCOPED_TRACE(std::string(pixel_mode_name(mode)) + ": " + c.what);
      std::optional<Display> display;
      display.emplace();
      draw(*display, 0);
      if (c.in_graphics) graphics(*display, 0);
      PixelRenderer renderer(mode, cell);
      PixelCanvas canvas(c.cols, c.rows, cell.width, cell.height);
      Step step{display, renderer, kStartUs, c.before};
      // Drawn, the cursor's colour after it, then idle a few loops on.
      canvas.set_time(step.now_us);
      canvas.feed(renderer.frame(*display, step.now_us, step.attention));
      canvas.feed(renderer.frame(*display, step.now_us, step.attention));
      step.now_us += kLoopsUs;
      canvas.set_time(step.now_us);
      ASSERT_EQ(renderer.frame(*display, step.now_us, step.attention), "") << "an idle frame sent";
      ASSERT_EQ(mismatches(canvas, mode, *display, step), "");

      step.now_us += kLoopsUs;
      c.change(step);
      canvas.set_time(step.now_us);
      const std::string sent = renderer.frame(*display, step.now_us, step.attention);
      if (c.sends) {
        EXPECT_NE(sent, "") << "nothing sent for the change";
      }
      canvas.feed(sent);
      canvas.feed(renderer.frame(*display, step.now_us, step.attention));  // the cursor's colour, kept back
      ASSERT_EQ(canvas.errors(), "");
      EXPECT_EQ(mismatches(canvas, mode, *display, step), "");
      EXPECT_EQ(renderer.frame(*display, step.now_us, step.attention), "") << "the change is not settled";
    }
  }
}

// xterm keeps its record of images across programs: a magview started
// again in the same window finds the earlier one's images there, on rows
// where its own go. Whatever they were, the window drawn again from the
// record at a new cursor colour, and the cursor's cell in its off phase,
// show the picture.
TEST(PixelRenderer, ImagesXtermHeldBeforeAreNoneOfTheRecord) {
  const CellPixels cell{9, 16};
  PixelCanvas canvas(Display::kCols, Display::kRows, cell.width, cell.height);
  std::mt19937 random(23);
  // Changes here and there, the cursor onto the last in its colour: many
  // images, on many rows, and the window drawn again from the record at
  // each new cursor colour.
  const auto change = [&](Display& display, int round) {
    int row = 1, col = 1;
    for (int i = 0; i < 3; ++i) {
      row = 1 + static_cast<int>(random() % 25);
      col = 1 + static_cast<int>(random() % 80);
      display.put(row, col, static_cast<std::uint8_t>('a' + random() % 26),
                  static_cast<std::uint8_t>(0x18 + round % 8));
    }
    display.set_hardware_cursor(row, col);
  };
  {
    Display earlier;
    fill_randomly(earlier, 29);
    PixelRenderer renderer(PixelMode::sixel, cell);
    for (int round = 0; round < 12; ++round) {
      canvas.feed(renderer.frame(earlier, 0, {}));
      canvas.feed(renderer.frame(earlier, 0, {}));
      change(earlier, round);
    }
    canvas.feed(renderer.removal());
  }
  canvas.feed("\x1b[2J");  // the alternate screen cleared for the next
  Display display;
  for (int row = 1; row <= Display::kRows; ++row)
    display.put_run(row, 1, "a quiet screen, row " + std::to_string(row), 0x17);
  PixelRenderer renderer(PixelMode::sixel, cell);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    canvas.feed(renderer.frame(display, 0, {}));
    canvas.feed(renderer.frame(display, 0, {}));
    ASSERT_EQ(canvas.errors(), "");
    ASSERT_EQ(shown_mismatches(canvas, PixelMode::sixel, cell, display, 0), "")
        << "DEBUG cursor " << display.cursor_row() << "," << display.cursor_col();
    change(display, round);
  }
}

// Of the graphics starting on the highest row xterm replaces the first in
// its order of slots, and an earlier run's graphics decide that order: here
// its images went into the slots from the bottom of the screen up, so the
// next run's fill them from the last slot down, and of two on the top row
// xterm lets the later go first. The model cannot know which went.
TEST(PixelRenderer, OfGraphicsOnOneRowAnyMayHaveGone) {
  const CellPixels cell{9, 16};
  PixelCanvas canvas(Display::kCols, Display::kRows, cell.width, cell.height);
  const auto quiet = [](Display& display) {
    for (int row = 1; row <= Display::kRows; ++row) display.put_run(row, 1, "row " + std::to_string(row), 0x17);
    display.set_hardware_cursor(4, 60);  // a cell of its own below, not the picture's
  };
  // Each frame one graphic: a cell of its own, the cursor's cell kept.
  const auto one_cell = [&](PixelRenderer& renderer, Display& display, int row, int col, char ch) {
    display.put(row, col, static_cast<std::uint8_t>(ch), 0x17);
    canvas.feed(renderer.frame(display, 0, {}));
  };
  {
    Display earlier;
    quiet(earlier);
    PixelRenderer renderer(PixelMode::sixel, cell);
    canvas.feed(renderer.frame(earlier, 0, {}));  // the last row's strips, then the rest
    for (int row = 24; row >= 2; row -= 2) one_cell(renderer, earlier, row, 70, '#');
    canvas.feed(renderer.removal());
  }
  canvas.feed("\x1b[2J");
  Display display;
  quiet(display);
  PixelRenderer renderer(PixelMode::sixel, cell);
  canvas.feed(renderer.frame(display, 0, {}));
  one_cell(renderer, display, 1, 10, 'X');  // on the top row, as the picture's image
  for (int row = 4; row <= 14; ++row) one_cell(renderer, display, row, 60, 'o');  // the record full
  one_cell(renderer, display, 16, 60, 'o');                                       // one of the top row's two goes
  display.set_hardware_cursor(1, 10);
  canvas.feed(renderer.frame(display, 0, {}));
  canvas.feed(renderer.frame(display, 0, {}));
  ASSERT_EQ(canvas.errors(), "");
  EXPECT_EQ(shown_mismatches(canvas, PixelMode::sixel, cell, display, 0), "");
}

// The edges the host must wake for: what the terminal does not blink itself.
TEST(PixelRenderer, EdgesAreSentOnlyForWhatTheTerminalDoesNotBlink) {
  using Follows = PixelRenderer::Follows;
  struct Case {
    const char* what;
    std::uint8_t cursor_attr;  // of the cursor's cell
    bool blinking_cell;
    bool blink_enabled;
    Follows sixel, kitty, kitty_without_animation;
  } const kCases[] = {
      {"a cursor", 0x07, false, true, {false, false}, {false, false}, {true, false}},
      {"a cursor that does not show", 0x11, false, true, {false, false}, {false, false}, {false, false}},
      {"a blinking cell", 0x11, true, true, {false, true}, {false, false}, {false, true}},
      {"bit 7 a bright background", 0x07, true, false, {false, false}, {false, false}, {true, false}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Display display;
    display.put(1, 1, ' ', c.cursor_attr);
    display.set_hardware_cursor(1, 1);
    if (c.blinking_cell) display.put(5, 5, 'x', 0x97);
    display.set_blink_enabled(c.blink_enabled);
    EXPECT_EQ(PixelRenderer(PixelMode::sixel, {9, 16}).edges_sent(display), c.sixel);
    PixelRenderer kitty(PixelMode::kitty, {9, 16});
    EXPECT_EQ(kitty.edges_sent(display), c.kitty);
    kitty.set_kitty_animation(false);
    EXPECT_EQ(kitty.edges_sent(display), c.kitty_without_animation);
  }
}

// What the terminal answered → the mode chosen.
TEST(PixelDetection, TheAnswersChooseTheMode) {
  struct Case {
    const char* name;
    std::string replies;
    PixelChoice choice;
    bool multiplexer;
    CellPixels winsize_pixels;  // TIOCGWINSZ for 80x25
    PixelMode mode;
    CellPixels cell;
    std::string passed_on = {};  // the direct colour answers, for the key decoder
  } const kCases[] = {
      {"kitty",
       "\x1b[?0u\x1b_Gi=31;OK\x1b\\\x1b[6;18;9t\x1b[?62;22c",
       PixelChoice::automatic,
       false,
       {},
       PixelMode::kitty,
       {9, 18}},
      {"kitty refusing the query",
       "\x1b_Gi=31;EINVAL:bad\x1b\\\x1b[6;18;9t\x1b[?62;c",
       PixelChoice::automatic,
       false,
       {},
       PixelMode::text,
       {9, 18}},
      {"sixel xterm",
       "\x1b[6;13;6t\x1b[?63;1;2;4;6;9;15;16;22;28c",
       PixelChoice::automatic,
       false,
       {},
       PixelMode::sixel,
       {6, 13}},
      {"DA1 without 4",
       "\x1b[6;13;6t\x1b[?64;1;2;6;9;15;18;21;22c",
       PixelChoice::automatic,
       false,
       {},
       PixelMode::text,
       {6, 13}},
      {"class 4 is no sixel", "\x1b[6;13;6t\x1b[?4c", PixelChoice::automatic, false, {}, PixelMode::text, {6, 13}},
      {"kitty and sixel: kitty",
       "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;4c",
       PixelChoice::automatic,
       false,
       {},
       PixelMode::kitty,
       {10, 20}},
      {"forced sixel",
       "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;4c",
       PixelChoice::sixel,
       false,
       {},
       PixelMode::sixel,
       {10, 20}},
      {"off", "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;4c", PixelChoice::off, false, {}, PixelMode::text, {10, 20}},
      {"text area only", "\x1b[4;500;800t\x1b[?62;4c", PixelChoice::automatic, false, {}, PixelMode::sixel, {10, 20}},
      {"window size pixels only", "\x1b[?62;4c", PixelChoice::automatic, false, {720, 400}, PixelMode::sixel, {9, 16}},
      {"no size anywhere", "\x1b[?62;4c", PixelChoice::automatic, false, {}, PixelMode::text, {}},
      {"forced without a size", "", PixelChoice::kitty, false, {}, PixelMode::text, {}},
      {"no reply within the time-out", "", PixelChoice::automatic, false, {720, 400}, PixelMode::text, {9, 16}},
      {"forced where nothing replied", "", PixelChoice::kitty, false, {720, 400}, PixelMode::kitty, {9, 16}},
      {"inside tmux",
       "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;4c",
       PixelChoice::automatic,
       true,
       {},
       PixelMode::text,
       {10, 20}},
      {"inside tmux, forced", "\x1b[6;20;10t\x1b[?62c", PixelChoice::sixel, true, {}, PixelMode::sixel, {10, 20}},
      // Real terminals' answers to the whole round, as they came.
      {"xterm 379 -ti vt340",
       "\x1bP1$r0;48:2::1:2:3m\x1b\\\x1b[?63;1;2;4;6;9;15;16;22;28c",
       PixelChoice::automatic,
       false,
       {484, 329},
       PixelMode::sixel,
       {6, 13},
       "\x1bP1$r0;48:2::1:2:3m\x1b\\"},
      {"mlterm 3.9.0",
       "\x1bP1$r0;48;5;16m\x1b\\\x1bP0+r\x1b\\\x1b[6;19;10t\x1b[4;475;800t\x1b[?63;1;2;3;4;6;7;15;18;22;29c",
       PixelChoice::automatic,
       false,
       {800, 475},
       PixelMode::sixel,
       {10, 19},
       "\x1bP1$r0;48;5;16m\x1b\\\x1bP0+r\x1b\\"},
      {"foot 1.13",
       "\x1bP1$r0;48:2::1:2:3m\x1b\\\x1bP1+r524742=38\x1b\\\x1b[?0u\x1b[6;14;7t\x1b[4;686;994t\x1b[?62;4;22c",
       PixelChoice::automatic,
       false,
       {994, 686},
       PixelMode::sixel,
       {7, 14},
       "\x1bP1$r0;48:2::1:2:3m\x1b\\\x1bP1+r524742=38\x1b\\"},
      {"Konsole 22.12: the graphics query answered, no frame",
       "\x1b_Gi=31;OK\x1b\\\x1b[6;17;8t\x1b[4;476;880t\x1b[?62;1;4c",
       PixelChoice::automatic,
       false,
       {882, 476},
       PixelMode::kitty,
       {8, 17}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    AnswerReader reader;
    // Byte by byte: an answer split over reads is still one.
    std::string typed;
    for (const char byte : c.replies) typed += reader.feed(std::string_view(&byte, 1));
    typed += reader.finish();
    EXPECT_EQ(typed, c.passed_on);
    EXPECT_FALSE(reader.answers().kitty_animation);
    const CellPixels cell = cell_pixels_of(reader.answers(), c.winsize_pixels, 80, 25);
    EXPECT_EQ(cell, c.cell);
    EXPECT_EQ(choose_pixel_mode(c.choice, reader.answers(), cell, c.multiplexer), c.mode);
  }
}

// Kitty answers a frame added to an image: it runs animations.
TEST(PixelDetection, AnimationsAreTheirOwnAnswer) {
  struct Case {
    const char* replies;
    bool graphics, animation;
  } const kCases[] = {{"\x1b_Gi=31;OK\x1b\\\x1b_Gi=32,r=2;OK\x1b\\\x1b[?62;c", true, true},
                      {"\x1b_Gi=31;OK\x1b\\\x1b_Gi=32;EINVAL:unknown action\x1b\\\x1b[?62;c", true, false},
                      {"\x1b_Gi=31;OK\x1b\\\x1b[?62;c", true, false},
                      {"\x1b[?62;4c", false, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.replies + 1);
    AnswerReader reader;
    EXPECT_EQ(reader.feed(c.replies) + reader.finish(), "");
    EXPECT_EQ(reader.answers().kitty_graphics, c.graphics);
    EXPECT_EQ(reader.answers().kitty_animation, c.animation);
  }
  EXPECT_NE(terminal_questions(true).find(kKittyAnimationQuery), std::string::npos);
}

TEST(PixelDetection, KeysTypedDuringTheQueryPassThroughInOrder) {
  AnswerReader reader;
  std::string typed = reader.feed("a\x1b[A\x1b[?1u");
  typed += reader.feed("\x1b[6;16;");
  typed += reader.feed("8t\x1bOP\x1b[?62;4");
  EXPECT_FALSE(reader.done());
  typed += reader.feed("c\x1b");
  EXPECT_TRUE(reader.done());
  typed += reader.finish();
  EXPECT_EQ(typed, "a\x1b[A\x1bOP\x1b");
  EXPECT_TRUE(reader.answers().kitty_keyboard);
  EXPECT_TRUE(reader.answers().sixel);
  EXPECT_EQ(reader.answers().cell, (CellPixels{8, 16}));
}

TEST(PixelDetection, ChoicesAndMultiplexers) {
  EXPECT_EQ(pixel_choice_from("sixel"), PixelChoice::sixel);
  EXPECT_EQ(pixel_choice_from("Sixel"), std::nullopt);
  EXPECT_EQ(pixel_choice_from_environment("off"), PixelChoice::off);
  EXPECT_EQ(pixel_choice_from_environment("bogus"), PixelChoice::automatic);
  EXPECT_EQ(pixel_choice_from_environment(nullptr), PixelChoice::automatic);
  EXPECT_TRUE(inside_multiplexer("tmux-256color", nullptr, nullptr));
  EXPECT_TRUE(inside_multiplexer("screen.xterm-256color", nullptr, nullptr));
  EXPECT_TRUE(inside_multiplexer("xterm-256color", "/tmp/tmux-0/default,1,0", nullptr));
  EXPECT_TRUE(inside_multiplexer("xterm", nullptr, "1234.pts-0.host"));
  EXPECT_FALSE(inside_multiplexer("xterm-kitty", "", nullptr));
  EXPECT_FALSE(inside_multiplexer(nullptr, nullptr, nullptr));
}

TEST(PixelDetection, TheQuestionsEndWithDeviceAttributes) {
  EXPECT_EQ(terminal_questions(false), std::string(kDirectColourQuestion) + "\x1b[?u\x1b[c");
  const std::string all = terminal_questions(true);
  EXPECT_TRUE(all.ends_with("\x1b[c"));
  EXPECT_NE(all.find(kKittyGraphicsQuery), std::string::npos);
  EXPECT_NE(all.find("\x1b[16t"), std::string::npos);
  EXPECT_NE(all.find("\x1b[14t"), std::string::npos);
}

}  // namespace
}  // namespace lumo
