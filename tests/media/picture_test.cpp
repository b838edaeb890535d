// pv.exe and bv.exe on small generated pictures.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "platform/programs/media_programs.h"
#include "tests/harness/picture.h"
#include "tests/media/media_fixture.h"

namespace lumo {
namespace {

// The writer giflib calls for each piece of output. UserData is the vector given to EGifOpen,
// which must live until the file is closed. Returning the full length reports success; giflib
// treats a smaller count as a failed write.
int write_to_vector(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

// A GIF whose palette is the 16 text colours; pixel (x, y) has index(x, y).
// Interlaced, the rows go out in the four passes of the format.
template <typename IndexOf>
std::vector<std::uint8_t> make_gif(int width, int height, IndexOf index_of, bool interlaced = false) {
  std::vector<std::uint8_t> bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, write_to_vector, &error);
  GifColorType colours[16];
  for (int i = 0; i < 16; ++i) {
    const Rgb c = vga_palette()[static_cast<std::size_t>(i)];
    colours[i] = {c.r, c.g, c.b};
  }
  ColorMapObject* map = GifMakeMapObject(16, colours);
  // Chooses the GIF89a signature. It has to come before the screen descriptor, because that call
  // writes the header.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 4, 0, map);
  // The interlaced argument only sets a flag in the image descriptor. giflib writes lines in the
  // order it gets them, so the rows must be put into pass order below.
  EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr);
  std::vector<int> rows;
  // For 21 rows the passes are 0, 8, 16, then 4, 12, 20, then 2, 6, 10, 14, 18, then the odd ones:
  // 3 + 3 + 5 + 10 rows, each exactly once.
  if (interlaced) {
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
      for (int y = start; y < height; y += step) rows.push_back(y);
  } else {
    for (int y = 0; y < height; ++y) rows.push_back(y);
  }
  std::vector<GifPixelType> line(static_cast<std::size_t>(width));
  for (const int y : rows) {
    for (int x = 0; x < width; ++x) line[static_cast<std::size_t>(x)] = index_of(x, y);
    EGifPutLine(gif, line.data(), width);
  }
  // Closing writes the trailer and frees the handle, so the bytes are complete only from here on.
  // The colour map is still ours to free, since giflib works with its own copies.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

// 20x10: blocks of 5x5 pixels, bright colours 8-11 above, dark 4-7 below.
std::vector<std::uint8_t> block_gif() {
  return make_gif(20, 10, [](int x, int y) {
    return static_cast<GifPixelType>(y < 5 ? 8 + x / 5 : 4 + x / 5);
  });
}

// Builds a SAC file: the magic, width and height as 16-bit values with the low byte first, then
// one byte per pixel. A height of 1025 becomes 0x01, 0x04. The pixel count isn't checked against
// the size, which lets the tests make broken files on purpose.
std::vector<std::uint8_t> sac(int width, int height, const std::vector<std::uint8_t>& pixels) {
  std::vector<std::uint8_t> b(8 + pixels.size());
  const std::uint8_t head[8] = {'S', 'A', 'C', '1', static_cast<std::uint8_t>(width & 0xFF),
                                static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(height & 0xFF),
                                static_cast<std::uint8_t>(height >> 8)};
  std::copy(std::begin(head), std::end(head), b.begin());
  std::copy(pixels.begin(), pixels.end(), b.begin() + 8);
  return b;
}

using PictureTest = test::MediaTest;

TEST_F(PictureTest, PvShowsTheGifInMode13hWaitsForAKeyAndSetsTextModeAgain) {
  write_file("1.gif", block_gif());
  fill_screen('x', 0x1E);
  // A font unlike the standard one, so a return to text mode that loaded a default font would be
  // noticed. The copy of the display is taken after this and the pattern, as both must come back.
  display.load_font("med", std::vector<std::uint8_t>(256 * Display::kGlyphBytes, 0x3C));
  const Display before = display;
  Display seen;
  int key_waits = 0;
  // The hook runs when the program waits, the one moment the picture is sure to be on the screen.
  // It copies the display first and then presses the key that lets view_gif go on and restore text
  // mode.
  host.set_idle_hook([&](WaitReason reason, std::int64_t) {
    ASSERT_EQ(reason, WaitReason::key);
    ++key_waits;
    seen = display;
    keyboard.press(keys::kEnter);
  });
  ProgramIo program = io();
  view_gif(program, {"1.GIF"});  // found without regard to case
  // One wait also means that the hook ran, so the checks below look at a real copy and not at a
  // fresh Display.
  ASSERT_EQ(key_waits, 1);

  ASSERT_TRUE(seen.in_graphics_mode()) << "the picture stands in mode 13h";
  // 20x10 pixels centred on the 320x200 screen: from (150, 95).
  struct Case {
    int x, y;
    int colour;  // the text colour whose RGB the pixel's DAC entry holds
  };
  const Case kCases[] = {
      {0, 0, 0},     {149, 95, 0},                                 // black around it
      {150, 95, 8},  {154, 99, 8},  {155, 95, 9},  {169, 99, 11},  // the bright blocks above
      {150, 100, 4}, {169, 104, 7},                                // the dark ones below
      {170, 104, 0}, {150, 105, 0}, {319, 199, 0},
  };
  for (const Case& c : kCases) {
    // The stored byte is only an index into the DAC. Comparing the colour behind it leaves the
    // program free to number its colours as it likes.
    const std::uint8_t pixel = seen.graphics_pixels()[static_cast<std::size_t>(c.y) * 320 + c.x];
    const Rgb expected = vga_rgb(c.colour);
    // The DAC keeps six bits per channel, so the 8-bit values lose their lowest two: 255 becomes
    // 63.
    EXPECT_EQ(seen.dac()[pixel],
              (DacColour{static_cast<std::uint8_t>(expected.r >> 2), static_cast<std::uint8_t>(expected.g >> 2),
                         static_cast<std::uint8_t>(expected.b >> 2)}))
        << "pixel " << c.x << "," << c.y;
  }
  EXPECT_FALSE(keyboard.has_key()) << "pv.exe takes the key that ends it";
  EXPECT_FALSE(display.in_graphics_mode()) << "text mode again when it returns";
  EXPECT_EQ(display.dump(), before.dump()) << "the text screen as it stood";
  EXPECT_EQ(display.font_glyphs(), before.font_glyphs()) << "the font kept";
}

// Another size on the 320x200 screen: smaller ones centred, larger ones
// shrunk to fit with the nearest pixel (their pixels' aspect kept).
TEST(Mode13hFit, SmallerPicturesAreCentredLargerOnesShrunk) {
  struct Case {
    const char* what;
    int width, height;
    int left, top, shown_w, shown_h;  // where the picture lands
  };
  // The larger ratio sets the shrinking: 960x100 is divided by 3 to 320x33, with (200 - 33) / 2 =
  // 83 rows above. 100x800 is divided by 4 to 25x200, with (320 - 25) / 2 = 147 columns to the
  // left.
  const Case kCases[] = {
      {"the screen's own size", 320, 200, 0, 0, 320, 200},
      {"smaller", 20, 10, 150, 95, 20, 10},
      {"twice the size", 640, 400, 0, 0, 320, 200},
      {"wide", 960, 100, 0, 83, 320, 33},
      {"tall", 100, 800, 147, 0, 25, 200},
  };
  for (const Case& c : kCases) {
    IndexedPicture picture;
    picture.width = c.width;
    picture.height = c.height;
    // The picture's own pixels are 1 or 2, so a 0 on the screen can only be the border.
    picture.black = 0;
    picture.pixels.resize(static_cast<std::size_t>(c.width) * c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        picture.pixels[static_cast<std::size_t>(y) * c.width + x] = static_cast<std::uint8_t>(1 + (x + y) % 2);
    const std::vector<std::uint8_t> screen = fit_to_mode13h(picture);
    ASSERT_EQ(screen.size(), 320u * 200u) << c.what;
    // The box starts inside out, so the first picture pixel sets all four sides. With no such
    // pixel the width comes out as -320 and the row fails.
    int left = 320, top = 200, right = -1, bottom = -1;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        if (screen[static_cast<std::size_t>(y) * 320 + x] == 0) continue;
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
    EXPECT_EQ(left, c.left) << c.what;
    EXPECT_EQ(top, c.top) << c.what;
    EXPECT_EQ(right - left + 1, c.shown_w) << c.what;
    EXPECT_EQ(bottom - top + 1, c.shown_h) << c.what;
  }
  // A size without any pixel data must not be read from. Black is 7 here to show that the fill
  // uses the picture's own value and not simply 0.
  IndexedPicture broken;
  broken.width = 10;
  broken.height = 10;
  broken.black = 7;
  EXPECT_EQ(fit_to_mode13h(broken), std::vector<std::uint8_t>(320u * 200u, 7)) << "no pixels: all black";
}

TEST_F(PictureTest, PvComplainsAboutABrokenOrMissingGifAndWaitsForAKey) {
  const std::vector<std::uint8_t> gif = block_gif();
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;  // empty: no file at all
    std::string message;
  };
  // Half of a real GIF still has a valid signature, so it gets past the check that turns away the
  // plain text and fails later, in the picture data.
  const Case kCases[] = {
      {"cut short", {gif.begin(), gif.begin() + static_cast<std::ptrdiff_t>(gif.size() / 2)},
       "Pictureview: cannot show 1.gif: the picture data is damaged or incomplete.\r\n"},
      {"no GIF at all", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'},
       "Pictureview: cannot show 1.gif: not a GIF picture.\r\n"},
      {"missing", {}, "Pictureview: cannot find 1.gif.\r\n"},
  };
  for (const Case& c : kCases) {
    // Rows share one directory, so the file of the row before must go, or the missing case would
    // find it.
    std::filesystem::remove(directory / "1.gif");
    if (!c.bytes.empty()) write_file("1.gif", c.bytes);
    // The captured text grows with each write and would still hold the message of the row before.
    out.text.clear();
    int key_waits = 0;
    host.set_idle_hook([&](WaitReason, std::int64_t) {
      ++key_waits;
      keyboard.press(keys::kSpace);
    });
    ProgramIo program = io();
    view_gif(program, {"1.gif"});
    // The complaint and the prompt are compared as one string, which also fixes their order and
    // that nothing else is printed.
    EXPECT_EQ(out.text, c.message + "Press any key.\r\n") << c.what;
    EXPECT_EQ(key_waits, 1) << c.what;
    EXPECT_FALSE(keyboard.has_key()) << c.what;
  }
}

TEST_F(PictureTest, BvShowsTheSacPictureAndReturnsAtOnce) {
  // 160x100, as the issue's rv.sac: colour = column band of 10 pixels.
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 160; ++x) pixels.push_back(static_cast<std::uint8_t>(x / 10));
  write_file("rv.sac", sac(160, 100, pixels));
  // No idle hook: a key wait would end the run with ScriptEnded.
  ProgramIo program = io();
  EXPECT_NO_THROW(view_sac(program, {"rv.sac"}));
  // The fake clock still stands at its start, so the program didn't sleep either.
  EXPECT_EQ(host.now_us(), 0);
  for (int band = 0; band < 16; ++band) {
    const auto colour = static_cast<std::uint8_t>(band);
    // Both pixels of a cell have the same colour here. Below 8 it is a blank with the colour in
    // both halves of the attribute, as 0x44 for band 4; brighter ones can't be a background and
    // need the full block.
    const Cell expected = band < 8 ? Cell{' ', static_cast<std::uint8_t>(colour << 4 | colour)}
                                   : Cell{0xDB, colour};
    // 160 pixels on 80 columns make a band of 10 pixels 5 columns wide. Its first and last column
    // are checked, 76 and 80 for band 15, so a band shifted by one column fails.
    for (int row : {1, 13, 25}) {
      EXPECT_EQ(display.at(row, 1 + band * 5), expected) << "band " << band << " row " << row;
      EXPECT_EQ(display.at(row, 5 + band * 5), expected) << "band " << band << " row " << row;
    }
  }
  EXPECT_TRUE(out.text.empty());
}

TEST_F(PictureTest, BvComplainsAboutABrokenSacAndReturns) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  // Each file has a single fault: the one that is too high brings all its 1025 pixels, so only the
  // size can be refused. The bad colour comes second, after a valid pixel, to show that checking
  // goes on past the first.
  const Case kCases[] = {
      {"another magic", {'S', 'A', 'C', '2', 1, 0, 1, 0, 3}, "not a SAC picture"},
      {"header cut short", {'S', 'A', 'C', '1', 1, 0}, "not a SAC picture"},
      {"zero width", sac(0, 1, {}), "the picture size is not valid"},
      {"too high", sac(1, 1025, std::vector<std::uint8_t>(1025, 1)), "the picture size is not valid"},
      {"pixels cut short", sac(4, 4, std::vector<std::uint8_t>(15, 1)), "the picture is incomplete"},
      {"a colour above 15", sac(2, 1, {3, 16}), "a pixel has a colour above 15"},
  };
  for (const Case& c : kCases) {
    write_file("rv.sac", c.bytes);
    fill_screen('x', 0x1E);
    // The message starts in the top left corner and fits on the first row, so it neither scrolls
    // the pattern nor reaches row 12, which is checked below.
    display.set_hardware_cursor(1, 1);
    out.text.clear();
    ProgramIo program = io();
    EXPECT_NO_THROW(view_sac(program, {"rv.sac"})) << c.what;
    EXPECT_EQ(out.text, "BLOODVIEW: cannot show rv.sac: " + c.message + ".\r\n") << c.what;
    EXPECT_EQ(display.row_text(12), std::string(80, 'x')) << c.what << ": no picture drawn";
  }
}

// An interlaced GIF shows as the same picture as a plain one, and the
// frames after the first are never decoded: a second frame that claims
// 65535 x 65535 pixels neither costs memory nor spoils the first.
TEST_F(PictureTest, PvShowsInterlacedPicturesAndOnlyTheFirstFrame) {
  // The colour changes every two rows, so rows decoded into the wrong places alter the picture.
  // Neither 33 nor 21 is a multiple of 8, which leaves the interlace passes uneven.
  const auto index_of = [](int x, int y) { return static_cast<GifPixelType>((x / 3 + y / 2) % 16); };
  const GifResult plain = decode_gif(make_gif(33, 21, index_of));
  ASSERT_TRUE(plain.problem.empty()) << plain.problem;
  const GifResult interlaced = decode_gif(make_gif(33, 21, index_of, true));
  ASSERT_TRUE(interlaced.problem.empty()) << interlaced.problem;
  EXPECT_EQ(interlaced.picture.pixels, plain.picture.pixels);

  std::vector<std::uint8_t> animated = make_gif(33, 21, index_of);
  ASSERT_EQ(animated.back(), 0x3B);  // the trailer goes after the new frame
  // Left where it is, the trailer would end the file before the second frame. The new bytes close
  // with a trailer of their own.
  animated.pop_back();
  const std::uint8_t huge_frame[] = {0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 8, 2, 0x00, 0x01, 0, 0x3B};
  animated.insert(animated.end(), std::begin(huge_frame), std::end(huge_frame));
  const GifResult first = decode_gif(animated);
  ASSERT_TRUE(first.problem.empty()) << first.problem;
  EXPECT_EQ(first.picture.pixels, plain.picture.pixels);
}

// The issue's own pictures, as the build makes them, give the same screens
// every time: a change to the generators or the conversion shows here.
TEST_F(PictureTest, TheIssuesPicturesGiveTheirGoldenScreens) {
  const auto files = test::build_dir() / "issue" / "files";
  if (!std::filesystem::exists(files / "1.gif")) GTEST_SKIP() << "the issue is not built";
  // The programs look up names in the scratch directory only, so the built files are copied there.
  std::filesystem::copy_file(files / "1.gif", directory / "1.gif");
  std::filesystem::copy_file(files / "rv.sac", directory / "rv.sac");

  Display seen;
  host.set_idle_hook([&](WaitReason, std::int64_t) {
    seen = display;
    keyboard.press(keys::kEnter);
  });
  ProgramIo gif = io();
  view_gif(gif, {"1.gif"});
  ASSERT_TRUE(seen.in_graphics_mode());
  test::expect_picture(seen, "plasma");  // each pixel doubled, the DAC's colours scaled to 8 bits

  ProgramIo sac_io = io();
  view_sac(sac_io, {"rv.sac"});
  // This dumps the display itself and not the copy from the hook: view_sac returns at once and
  // leaves its picture on the text screen.
  test::expect_golden("bv_issue_sac.txt", display.dump());
  EXPECT_TRUE(out.text.empty()) << out.text;
}

}  // namespace
}  // namespace lumo
