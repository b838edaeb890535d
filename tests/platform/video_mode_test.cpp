// The BIOS's set-mode call on the emulated VGA: into mode 13h and back to
// text mode 3, with the text screen and the loaded font as they stood.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/screen_state.h"

namespace lumo {
namespace {

// A text screen with something in every part a mode change could lose.
Display written_text_screen() {
  Display display;
  display.put_run(3, 5, "LuMo", 0x1E);
  display.put(25, 80, 0xDB, 0x8C);
  display.set_hardware_cursor(12, 40);
  display.set_blink_enabled(false);
  display.load_font("med", std::vector<std::uint8_t>(256 * Display::kGlyphBytes, 0x5A));
  return display;
}

TEST(VideoMode, Mode13hAndBackKeepsTheTextScreenAndTheFont) {
  struct Case {
    const char* what;
    std::function<void(Display&)> in_graphics;  // what a program does while in mode 13h
  };
  const Case kCases[] = {
      {"nothing drawn", [](Display&) {}},
      {"pixels written",
       [](Display& d) {
         for (int x = 0; x < Display::kGraphicsWidth; ++x) d.put_pixel(x, x % Display::kGraphicsHeight, 15);
       }},
      {"a whole frame and a palette",
       [](Display& d) {
         d.put_graphics_pixels(std::vector<std::uint8_t>(320 * 200, 200));
         for (int i = 0; i < 256; ++i) d.set_dac(i, DacColour{63, 0, static_cast<std::uint8_t>(i / 4)});
       }},
      {"mode 13h set twice", [](Display& d) { d.set_video_mode(VideoMode::graphics); }},
  };
  for (const Case& c : kCases) {
    Display display = written_text_screen();
    const Display before = display;
    display.set_video_mode(VideoMode::graphics);
    ASSERT_TRUE(display.in_graphics_mode()) << c.what;
    c.in_graphics(display);
    display.set_video_mode(VideoMode::text);
    EXPECT_EQ(display.video_mode(), VideoMode::text) << c.what;
    EXPECT_EQ(display.dump(), before.dump()) << c.what << ": cells and cursor as before";
    EXPECT_EQ(display.blink_enabled(), before.blink_enabled()) << c.what;
    EXPECT_EQ(display.font_name(), "med") << c.what << ": the loaded font kept";
    EXPECT_EQ(display.font_glyphs(), before.font_glyphs()) << c.what;
  }
}

TEST(VideoMode, Mode13hStartsBlackWithTheBiosPaletteAndEveryChangeIsSeen) {
  Display display;
  EXPECT_FALSE(display.in_graphics_mode()) << "text mode from the start";
  display.put_pixel(1, 1, 9);  // no frame buffer yet: nothing happens
  std::uint64_t generation = display.generation();
  display.set_video_mode(VideoMode::graphics);
  EXPECT_GT(display.generation(), generation);
  ASSERT_EQ(display.graphics_pixels().size(), 320u * 200u);
  for (const std::uint8_t pixel : display.graphics_pixels()) ASSERT_EQ(pixel, 0);
  // The BIOS's colours: text colours, greys, the brightest wheel, blacks.
  EXPECT_EQ(display.dac()[6], (DacColour{42, 21, 0}));
  EXPECT_EQ(display.dac()[31], (DacColour{63, 63, 63}));
  EXPECT_EQ(display.dac()[32], (DacColour{0, 0, 63}));
  EXPECT_EQ(display.dac()[36], (DacColour{63, 0, 63}));
  EXPECT_EQ(display.dac()[40], (DacColour{63, 0, 0}));
  EXPECT_EQ(display.dac()[44], (DacColour{63, 63, 0}));
  EXPECT_EQ(display.dac()[48], (DacColour{0, 63, 0}));
  EXPECT_EQ(display.dac()[52], (DacColour{0, 63, 63}));
  EXPECT_EQ(display.dac()[247], (DacColour{11, 12, 16}));
  EXPECT_EQ(display.dac()[248], (DacColour{}));

  generation = display.generation();
  display.put_pixel(319, 199, 40);
  EXPECT_EQ(display.graphics_pixels().back(), 40);
  display.put_pixel(320, 0, 41);              // off the screen: nothing
  display.set_dac(300, DacColour{70, 1, 2});  // the index and the 6 bits wrap as the card's registers did
  EXPECT_EQ(display.dac()[44], (DacColour{6, 1, 2}));
  EXPECT_GT(display.generation(), generation);

  // "mode co80" is text mode too, with the ROM font.
  display.mode_reset();
  EXPECT_FALSE(display.in_graphics_mode());
}

TEST(VideoMode, TheSavedScreenStateCarriesMode13h) {
  Display display = written_text_screen();
  display.set_video_mode(VideoMode::graphics);
  display.put_pixel(7, 9, 123);
  display.set_dac(123, DacColour{1, 2, 3});
  const std::vector<std::uint8_t> bytes = save_screen_state(display, VgaPhase{});
  ASSERT_EQ(bytes.size(), kScreenStateBytes);
  Display loaded;
  VgaPhase phase;
  ASSERT_TRUE(load_screen_state(bytes, loaded, phase));
  EXPECT_TRUE(loaded.in_graphics_mode());
  EXPECT_EQ(loaded.graphics_pixels(), display.graphics_pixels());
  EXPECT_EQ(loaded.dac(), display.dac());
  loaded.set_video_mode(VideoMode::text);
  EXPECT_EQ(loaded.row_text(3, 5, 8), "LuMo");
}

}  // namespace
}  // namespace lumo
