// The VGA picture: phases at the card's rate, what a partial update
// redraws, the cursor and blinking, and golden pictures of the issue's
// screens and of a made-up one.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/png.h"
#include "platform/rom_font.h"
#include "platform/vga_picture.h"
#include "tests/harness/paths.h"
#include "tests/harness/picture.h"
#include "tests/harness/session.h"
#include "viewer/flow.h"

namespace lumo {
namespace {

// The division drops the fraction, so multiples of this fall behind the true frame starts: 32 *
// 14285 is 457120, while 32 * 1'000'000 / 70 is 457142. The phase test uses it only for half a
// frame and works out each start from the frame number.
constexpr std::int64_t kFrameUs = 1'000'000 / kVgaFramesPerSecond;  // 14285 (and a bit)

TEST(VgaPhase, CursorEveryEightFramesBlinkEverySixteen) {
  struct Case {
    std::int64_t frame;
    bool blink_lit;
    bool cursor_lit;
  };
  // The frames sit on both sides of the switches at 8, 16 and 32. Frame 24 is in the fourth group
  // of 8 and the second group of 16, so both flags are dark; at 32 the pattern starts again.
  constexpr Case kCases[] = {{0, true, true},   {7, true, true},    {8, true, false},  {15, true, false},
                             {16, false, true}, {24, false, false}, {31, false, false}, {32, true, true}};
  for (const Case& c : kCases) {
    // The middle of the frame: away from rounding at its edges.
    const std::int64_t us = c.frame * 1'000'000 / kVgaFramesPerSecond + kFrameUs / 2;
    EXPECT_EQ(vga_phase_at(us), (VgaPhase{c.blink_lit, c.cursor_lit})) << "frame " << c.frame;
  }
  // Edges: every 8 frames (114.3 ms), the phase differs just after and not just before.
  std::int64_t now = 0;
  // Each answer becomes the next question, so asking exactly at an edge must give the following
  // edge and not the same one again.
  for (int edge = 1; edge <= 10; ++edge) {
    const std::int64_t next = next_vga_phase_change_us(now);
    // One microsecond of tolerance leaves room for rounding the edge to a whole number: the first
    // lies at 114285.7.
    EXPECT_NEAR(static_cast<double>(next), edge * 8'000'000.0 / 70, 1.0) << edge;
    EXPECT_EQ(vga_phase_at(next - 1), vga_phase_at(now));
    EXPECT_NE(vga_phase_at(next), vga_phase_at(next - 1));
    now = next;
  }
  // Here now is the tenth edge. Even one microsecond before it the answer must lie in the future,
  // or a caller waiting for it would wait for no time at all.
  EXPECT_GT(next_vga_phase_change_us(now - 1), now - 1);
}

class Picture : public ::testing::Test {
 protected:
  // Rows and columns count from 1, pixels from 0: cell 10,40 starts at x 351, y 144. This fits
  // only pictures with cells nine pixels wide.
  static PixelRect cell_rect(int row, int col) { return {(col - 1) * 9, (row - 1) * 16, 9, 16}; }
  // Every pixel of the cell in one colour.
  bool cell_is(const VgaPicture& picture, int row, int col, std::uint8_t colour) const {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 9; ++x)
        if (picture.at((col - 1) * 9 + x, (row - 1) * 16 + y) != colour) return false;
    return true;
  }
  Display display_;
};

// One picture is kept through the whole test, and each expected rectangle is the difference from
// the update before it, so the steps depend on their order.
TEST_F(Picture, UpdatesRedrawOnlyWhatChanged) {
  VgaPicture picture;
  const VgaPhase lit;
  EXPECT_EQ(picture.update(display_, lit), (PixelRect{0, 0, 720, 400})) << "the first update draws all";
  EXPECT_TRUE(picture.update(display_, lit).empty());
  display_.put(3, 5, 'x', 0x1E);
  display_.put(7, 2, 'y', 0x1E);
  // One rectangle encloses both changed cells: columns 2 to 5 give x 9 and four cells of width,
  // rows 3 to 7 give y 32 and five cells of height.
  EXPECT_EQ(picture.update(display_, lit), (PixelRect{9, 32, 4 * 9, 5 * 16}));
  display_.touch();  // a change that changes nothing shown
  EXPECT_TRUE(picture.update(display_, lit).empty());
  // The cursor's phase: its cell only (the cursor stands at 1,1).
  EXPECT_EQ(picture.update(display_, VgaPhase{true, false}), cell_rect(1, 1));
  // The blink phase without blinking cells: nothing.
  EXPECT_TRUE(picture.update(display_, VgaPhase{false, false}).empty());
  display_.set_hardware_cursor(10, 40);
  // The cursor was dark at 1,1, so leaving that cell changes no pixel there. Only the new cell,
  // where it is now lit, needs drawing.
  EXPECT_EQ(picture.update(display_, VgaPhase{false, true}), cell_rect(10, 40));
  std::vector<std::uint8_t> glyphs(rom_font().begin(), rom_font().end());
  glyphs['x' * 16 + 3] ^= 0xFF;
  display_.load_font("med", glyphs);
  EXPECT_EQ(picture.update(display_, VgaPhase{false, true}), (PixelRect{0, 0, 720, 400}));
  // Display and phase stay the same here, so only the invalidation can cause the full redraw.
  picture.invalidate();
  EXPECT_EQ(picture.update(display_, VgaPhase{false, true}), (PixelRect{0, 0, 720, 400}));
}

TEST_F(Picture, PartialUpdatesEndInTheSamePictureAsAFreshOne) {
  // The fixed seed lets a failing round come up again when the same build is run again.
  std::mt19937 random(14);
  std::vector<std::uint8_t> glyphs(rom_font().begin(), rom_font().end());
  // The mask flips at most bits 0 and 4 of a byte, so the loaded font differs from the ROM's but
  // stays close to it.
  for (std::uint8_t& byte : glyphs) byte = static_cast<std::uint8_t>(byte ^ (random() & 0x11));
  for (const int cell_width : {9, 8}) {
    VgaPicture kept(cell_width);
    for (int round = 0; round < 60; ++round) {
      const int changes = static_cast<int>(random() % 40);
      for (int i = 0; i < changes; ++i) {
        display_.put(1 + static_cast<int>(random() % 25), 1 + static_cast<int>(random() % 80),
                     static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()));
      }
      // Round 0 makes all three of these changes at once. No two of 7, 11 and 13 share a multiple
      // between 1 and 59, so later each comes without the other two.
      if (round % 7 == 0) display_.set_hardware_cursor(1 + static_cast<int>(random() % 25), 1 + static_cast<int>(random() % 80));
      if (round % 11 == 0) display_.set_blink_enabled(!display_.blink_enabled());
      if (round % 13 == 0) display_.load_font(round % 2 ? "x" : "", round % 2 ? glyphs : std::vector<std::uint8_t>{});
      const VgaPhase phase{random() % 2 == 0, random() % 2 == 0};
      const PixelRect rect = kept.update(display_, phase);
      // The fresh picture has nothing to keep and draws everything, which makes it the reference
      // for the one updated in parts.
      VgaPicture fresh(cell_width);
      fresh.update(display_, phase);
      // Stops at the first difference, because the kept picture carries its errors into the
      // following rounds.
      ASSERT_EQ(kept.pixels(), fresh.pixels()) << "round " << round << ", cells " << cell_width;
      ASSERT_LE(rect.x + rect.w, kept.width());
      ASSERT_LE(rect.y + rect.h, kept.height());
    }
  }
}

TEST_F(Picture, CursorIsAnUnderlineInTheForegroundThatBlinks) {
  display_.put(5, 10, 'A', 0x1E);  // yellow on blue
  display_.put(5, 11, 'A', 0x9C);  // blinking light red on blue
  display_.put(5, 12, ' ', 0x17);
  for (const int col : {10, 11, 12}) {
    display_.set_hardware_cursor(5, col);
    // The low four bits are the foreground: 0x1E gives 14, 0x9C gives 12, 0x17 gives 7.
    const std::uint8_t fg = display_.at(5, col).attr & 0x0F;
    // In the dark blink phase the blinking A shows only background, yet the cursor must still
    // appear in the foreground colour.
    for (const bool blink_lit : {true, false}) {
      VgaPicture lit, dark;
      lit.update(display_, VgaPhase{blink_lit, true});
      dark.update(display_, VgaPhase{blink_lit, false});
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 9; ++x) {
          const int px = (col - 1) * 9 + x, py = 4 * 16 + y;
          // Lines count from 0 within the cell; the underline fills all nine columns of these two.
          if (y == 13 || y == 14) {
            EXPECT_EQ(lit.at(px, py), fg) << col << " " << x << "," << y;
          } else {
            EXPECT_EQ(lit.at(px, py), dark.at(px, py)) << "the cursor touches only its two lines";
          }
        }
      }
      // Dark: the cell as without a cursor.
      display_.set_hardware_cursor(1, 1);
      VgaPicture away;
      away.update(display_, VgaPhase{blink_lit, false});
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 9; ++x)
          EXPECT_EQ(dark.at((col - 1) * 9 + x, 64 + y), away.at((col - 1) * 9 + x, 64 + y));
      // Back to the tested cell for the second blink phase; left at 1,1 the lit picture would show
      // no underline here.
      display_.set_hardware_cursor(5, col);
    }
  }
}

TEST_F(Picture, BlinkingCellsGoDarkOnlyWhileTheDisplayBlinks) {
  display_.put(2, 1, 0xDB, 0x9E);  // a full block, blinking yellow on blue
  display_.put(2, 2, 0xDB, 0x1E);  // the same, steady
  // Keeps the cursor away from the two cells under test.
  display_.set_hardware_cursor(25, 80);
  VgaPicture picture;
  picture.update(display_, VgaPhase{true, false});
  EXPECT_TRUE(VgaPicture::has_blinking_cells(display_));
  EXPECT_EQ(picture.at(3, 16 + 5), 14);
  // The neighbour has the same block and colours but not bit 7, so the phase leaves it alone.
  EXPECT_EQ(picture.update(display_, VgaPhase{false, false}), cell_rect(2, 1));
  EXPECT_TRUE(cell_is(picture, 2, 1, 1)) << "dark: all background";
  EXPECT_EQ(picture.at(9 + 3, 16 + 5), 14);
  // Bit 7 as a bright background: no blinking in either phase.
  display_.set_blink_enabled(false);
  EXPECT_FALSE(VgaPicture::has_blinking_cells(display_));
  // A space shows nothing but background, so the whole cell must take the high four bits of 0x9E,
  // which is 9.
  display_.put(2, 1, ' ', 0x9E);
  picture.update(display_, VgaPhase{false, false});
  EXPECT_TRUE(cell_is(picture, 2, 1, 9));
}

TEST_F(Picture, RgbaCopyIsTheVgaPalette) {
  for (int colour = 0; colour < 16; ++colour) display_.put(1, 1 + colour, ' ', static_cast<std::uint8_t>(colour << 4));
  // Colours 8 to 15 set bit 7 of the attribute. With blinking on they would not show as bright
  // backgrounds, so this has to come before the update.
  display_.set_blink_enabled(false);
  VgaPicture picture;
  picture.update(display_, VgaPhase{});
  std::vector<std::uint8_t> rgba(16 * 9 * 4);
  copy_rgba(picture, PixelRect{0, 2, 16 * 9, 1}, rgba.data());
  for (int colour = 0; colour < 16; ++colour) {
    const Rgb want = vga_rgb(colour);
    // Samples a pixel inside the cell: colour 3 is read at pixel 31, byte 124.
    const std::uint8_t* got = rgba.data() + (colour * 9 + 4) * 4;
    EXPECT_EQ((Rgb{got[0], got[1], got[2]}), want) << colour;
    EXPECT_EQ(got[3], 0xFF);
  }
}

// A made-up screen: double and single frames (whose horizontal lines run on
// through the ninth column), shades and blocks (which do not), a blinking
// word and the cursor.
void draw_made_up_screen(Display& display) {
  auto text = [&](int row, int col, const std::string& bytes, std::uint8_t attr) {
    // One byte fills one cell, without wrapping, so callers keep the text within the row. The cast
    // keeps bytes from 0x80 up from turning negative where char is signed.
    for (std::size_t i = 0; i < bytes.size(); ++i)
      display.put(row, col + static_cast<int>(i), static_cast<std::uint8_t>(bytes[i]), attr);
  };
  text(2, 3, "\xC9" + std::string(30, '\xCD') + "\xBB", 0x1F);
  // These rows also blank the inside of the frame, so the words in it must be written afterwards.
  for (int row = 3; row <= 6; ++row) text(row, 3, "\xBA" + std::string(30, ' ') + "\xBA", 0x1F);
  text(7, 3, "\xC8" + std::string(30, '\xCD') + "\xBC", 0x1F);
  text(4, 6, "NEW!", 0x9E);
  text(4, 11, "steady text", 0x1B);
  text(5, 6, "\xDA\xC4\xC2\xC4\xBF \xB0\xB1\xB2\xDB \xDC\xDF\xDD\xDE", 0x1A);
  text(9, 3, std::string(40, '\xC4'), 0x0C);
  text(10, 3, "blinking on black:", 0x07);
  // Bit 7 with a black background: in the dark phase the word disappears completely.
  text(10, 22, "ALERT", 0x8F);
  display.set_hardware_cursor(10, 28);
}

TEST(GoldenPictures, MadeUpScreenInBothPhases) {
  Display display;
  draw_made_up_screen(display);
  test::expect_picture(display, "made_up_lit", VgaPhase{true, true});
  test::expect_picture(display, "made_up_dark", VgaPhase{false, false});
}

// The issue's own screens, from a headless run of the viewer.
TEST(GoldenPictures, FontChooserOnTwoFontsAndMenuOne) {
  const std::filesystem::path magazine = test::build_dir() / "magazine";
  if (!std::filesystem::exists(magazine / "data.dat")) GTEST_SKIP() << "build/magazine is not built";
  test::Session session;
  session.copy_in(magazine);
  std::vector<std::uint8_t> medieval_pixels;
  // These calls only queue steps; the callbacks run in order during run_program below. The first
  // one fills medieval_pixels and the second reads it, so the variable must outlive the run.
  session.at_key_wait([&] {
    EXPECT_EQ(session.display().font_name(), "med");
    test::expect_picture(session.display(), "chooser_medieval");
    medieval_pixels = render_screen(session.display())->pixels();
  });
  session.key(keys::kDown);
  session.at_key_wait([&] {
    EXPECT_EQ(session.display().font_name(), "ibm");
    test::expect_picture(session.display(), "chooser_ibm");
    // The alphabets (rows 10 and 11) show the other font.
    const std::vector<std::uint8_t> ibm_pixels = render_screen(session.display())->pixels();
    // Counts differing pixels in columns 15 to 65 of the two rows, 459 by 32. More than 200 of
    // these 14688 must differ, so a few stray pixels are not enough.
    int changed = 0;
    for (int y = 9 * 16; y < 11 * 16; ++y)
      for (int x = 14 * 9; x < 65 * 9; ++x) changed += ibm_pixels[y * 720 + x] != medieval_pixels[y * 720 + x];
    EXPECT_GT(changed, 200);
  });
  session.key(keys::kEnter);
  session.at_key_wait([&] { test::expect_picture(session.display(), "menu1"); });
  const test::RunResult result = session.run_program([](Runtime& runtime) {
    Viewer viewer(runtime);
    run_magview(viewer);
  });
  // The viewer is still waiting for a key when the queued steps run out, so this is the expected
  // ending and no failure.
  EXPECT_EQ(result.ending, test::Ending::script_ended) << result;
}

}  // namespace
}  // namespace lumo
