// The viewers F1 to F3 copy out, run afterwards with `dosrun --play` in a
// real terminal (tmux, 80x25): the picture waits for a key, the player for
// Escape, and the last screen stays above the prompt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/programs/media_programs.h"
#include "platform/terminal/renderer.h"
#include "tests/harness/model_terminal.h"
#include "tests/harness/paths.h"
#include "tests/harness/shell.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/tmux.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;

TEST(EndToEndDosrun, CopiedViewersRunInTheTerminal) {
  LUMO_SKIP_WITHOUT_TMUX();
  const fs::path dosrun = build_dir() / "dosrun";
  const fs::path archive = build_dir() / "magazine" / "data.dat";
  if (!fs::exists(dosrun)) GTEST_SKIP() << "build/dosrun is not built";
  if (!fs::exists(archive)) GTEST_SKIP() << "build/magazine/data.dat is not built";

  const TempDir temp;  // outlives the session, which waits for the program to end
  const fs::path& dir = temp.path();
  // What the extraction screen leaves, and the picture and module.
  const std::string unpack = "cd " + shell_quote(dir.string()) + " && unzip -q -o " + shell_quote(archive.string()) +
                             " 'pv.*' 'cp*.*' dos4gw.exe 1.gif 1.S3M";
  ASSERT_EQ(run_shell(unpack).exit_code, 0);

  TmuxSession::Options options;
  options.command = shell_quote(dosrun.string()) + " --play 'pv.exe 1.gif' 'cp.EXE 1.S3M'";
  options.working_dir = dir;
  options.environment = {"TERM=xterm-256color"};
  TmuxSession tmux(options);

  ASSERT_TRUE(tmux.wait_for_text("▀")) << tmux.capture_text();
  EXPECT_EQ(tmux.pane_format("#{alternate_on}"), "1");
  tmux.send_keys({"x"});  // dismisses the picture
  ASSERT_TRUE(tmux.wait_for_text("cp.EXE  module player")) << tmux.capture_text();
  EXPECT_TRUE(tmux.wait_for_text("00:01 / 01:20")) << "it plays in real time\n" << tmux.capture_text();
  tmux.send_keys({"Escape"});
  ASSERT_EQ(tmux.wait_for_exit(), 0) << tmux.capture_text();
  EXPECT_EQ(tmux.pane_format("#{alternate_on}"), "0");
  EXPECT_NE(tmux.capture_history().find("Ice Drift"), std::string::npos) << "the player's last screen stays\n"
                                                                         << tmux.capture_history();
}

// In a pane with direct colour (tmux answers no colour question, so
// COLORTERM tells), every half block of the picture carries the picture's
// own colours: each half the average of its 4x4 pixels, as sent.
TEST(EndToEndDosrun, PictureviewsHalfBlocksCarryThePicturesColours) {
  LUMO_SKIP_WITHOUT_TMUX();
  const fs::path dosrun = build_dir() / "dosrun";
  const fs::path archive = build_dir() / "magazine" / "data.dat";
  if (!fs::exists(dosrun)) GTEST_SKIP() << "build/dosrun is not built";
  if (!fs::exists(archive)) GTEST_SKIP() << "build/magazine/data.dat is not built";
  const TempDir temp;
  const fs::path& dir = temp.path();
  ASSERT_EQ(run_shell("cd " + shell_quote(dir.string()) + " && unzip -q -o " + shell_quote(archive.string()) +
                      " pv.exe 1.gif")
                .exit_code,
            0);
  std::ifstream in(dir / "1.gif", std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  const GifResult decoded = decode_gif(bytes);
  ASSERT_TRUE(decoded.problem.empty()) << decoded.problem;
  Display picture;
  show_in_mode13h(picture, decoded.picture);
  const Renderer::Grid want = Renderer::graphics_grid(picture, ColourMode::truecolor);

  TmuxSession::Options options;
  options.command = shell_quote(dosrun.string()) + " --play 'pv.exe 1.gif'";
  options.working_dir = dir;
  options.environment = {"TERM=tmux-256color", "COLORTERM=truecolor"};
  TmuxSession tmux(options);
  // The capture through the model terminal, colours and all.
  const auto wrong_cells = [&] {
    ModelTerminal term(80, 25);
    term.feed(capture_as_terminal_bytes(tmux.capture_raw()));
    int wrong = 0;
    for (int row = 0; row < 25; ++row) {
      for (int col = 0; col < 80; ++col) {
        const ModelTerminal::RgbCell shown = term.rgb_cell(row, col);
        const auto& cell = want[static_cast<std::size_t>(row * 80 + col)];
        const auto rgb = [](TermColour c) {
          return Rgb{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                     static_cast<std::uint8_t>(c)};
        };
        wrong += shown.glyph != "▀" || shown.fg != rgb(cell.fg) || shown.bg != rgb(cell.bg);
      }
    }
    return wrong;
  };
  EXPECT_TRUE(tmux.wait_until([&] { return wrong_cells() == 0; }, kScreenPatience))
      << wrong_cells() << " cells differ\n"
      << tmux.capture_raw();
  tmux.send_keys({"x"});
  EXPECT_EQ(tmux.wait_for_exit(), 0) << tmux.capture_text();
}

}  // namespace
}  // namespace lumo::test
