// Mode 13h in a terminal: half blocks in the terminal's best colours, read
// back through the model terminal; and the switch back to the text screen.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/programs/media_programs.h"
#include "platform/terminal/renderer.h"
#include "platform/vga_picture.h"
#include "tests/harness/model_terminal.h"
#include "tests/harness/paths.h"
#include "tests/harness/picture.h"

namespace lumo {
namespace {

using test::ModelTerminal;

// A frame of every DAC entry: colour (x + y) % 256, the DAC a ramp from
// dark blue through red to yellow, so neighbouring pixels differ.
Display ramp_screen() {
  Display display;
  display.put_run(1, 1, "behind the picture", 0x1F);
  display.set_video_mode(VideoMode::graphics);
  for (int i = 0; i < 256; ++i) {
    display.set_dac(i, DacColour{static_cast<std::uint8_t>(i / 4), static_cast<std::uint8_t>(i % 64),
                                 static_cast<std::uint8_t>(63 - i / 4)});
  }
  for (int y = 0; y < Display::kGraphicsHeight; ++y)
    for (int x = 0; x < Display::kGraphicsWidth; ++x)
      display.put_pixel(x, y, static_cast<std::uint8_t>((x * 3 + y) % 256));
  return display;
}

// The average of the 4x4 pixels a half block shows, from the DAC's colours.
Rgb block_average(const Display& display, int cell_row, int cell_col, bool lower) {
  int r = 0, g = 0, b = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const int px = cell_col * 4 + x, py = cell_row * 8 + (lower ? 4 : 0) + y;
      const Rgb c = dac_rgb(display.dac()[display.graphics_pixels()[static_cast<std::size_t>(py) * 320 + px]]);
      r += c.r;
      g += c.g;
      b += c.b;
    }
  const auto round16 = [](int sum) { return static_cast<std::uint8_t>((sum + 8) / 16); };
  return Rgb{round16(r), round16(g), round16(b)};
}

int distance(Rgb a, Rgb b) { return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b); }

// xterm's colour of a 256-colour index from 16 on.
Rgb xterm_colour(int index) {
  if (index >= 232) {
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return Rgb{grey, grey, grey};
  }
  constexpr std::uint8_t kLevels[6] = {0, 95, 135, 175, 215, 255};
  return Rgb{kLevels[(index - 16) / 36], kLevels[(index - 16) / 6 % 6], kLevels[(index - 16) % 6]};
}

TEST(RendererGraphics, HalfBlocksCarryThePicturesColours) {
  const Display display = ramp_screen();
  for (const ColourMode mode : {ColourMode::truecolor, ColourMode::indexed256}) {
    Renderer renderer(mode);
    ModelTerminal term(80, 25);
    term.feed(renderer.frame(display, true));
    EXPECT_FALSE(term.cursor_visible()) << "no cursor in mode 13h";
    int wrong = 0;
    for (int row = 0; row < 25; ++row) {
      for (int col = 0; col < 80; ++col) {
        const ModelTerminal::RgbCell cell = term.rgb_cell(row, col);
        ASSERT_EQ(cell.glyph, "▀") << row << "," << col;
        for (const bool lower : {false, true}) {
          const Rgb want = block_average(display, row, col, lower);
          const Rgb shown = lower ? cell.bg : cell.fg;
          if (mode == ColourMode::truecolor) {
            wrong += shown == want ? 0 : 1;
          } else {  // no index of the cube or the grey ramp is nearer
            for (int index = 16; index < 256; ++index)
              wrong += distance(xterm_colour(index), want) < distance(shown, want);
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0) << (mode == ColourMode::truecolor ? "direct colour" : "256 colours");
  }
}

TEST(RendererGraphics, BackToTextModeIsTheTextScreenInOneFrame) {
  for (const ColourMode mode : {ColourMode::plain16, ColourMode::indexed256, ColourMode::truecolor}) {
    Display display = ramp_screen();
    Renderer renderer(mode);
    ModelTerminal term(80, 25);
    term.feed(renderer.frame(display, true));
    display.set_video_mode(VideoMode::text);
    term.feed(renderer.frame(display, true));
    EXPECT_EQ(term.difference(display, mode, true), "");
    EXPECT_TRUE(term.cursor_visible());
    EXPECT_EQ(term.row_text(0), "behind the picture");
    EXPECT_EQ(renderer.frame(display, true), "") << "nothing more to send";
  }
}

// The plasma in each colour mode, as a reader of the terminal sees it.
TEST(RendererGraphics, ThePlasmaInTwentyFourBitTwoHundredFiftySixAndSixteenColours) {
  const auto gif = test::build_dir() / "issue" / "files" / "1.gif";
  if (!std::filesystem::exists(gif)) GTEST_SKIP() << "the issue is not built";
  std::ifstream in(gif, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  const GifResult decoded = decode_gif(bytes);
  ASSERT_TRUE(decoded.problem.empty()) << decoded.problem;
  Display display;
  show_in_mode13h(display, decoded.picture);
  const std::pair<ColourMode, const char*> kModes[] = {{ColourMode::truecolor, "plasma_terminal_24bit"},
                                                       {ColourMode::indexed256, "plasma_terminal_256"},
                                                       {ColourMode::plain16, "plasma_terminal_16"}};
  for (const auto& [mode, name] : kModes) {
    Renderer renderer(mode);
    ModelTerminal term(80, 25);
    term.feed(renderer.frame(display, true));
    test::expect_image(test::half_blocks_seen(term), name);
  }
}

}  // namespace
}  // namespace lumo
