// The real magview in tmux (80x25): the extras menu, a module started and
// stopped with Escape, the GIF shown and dismissed, back to the menu each time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/harness/paths.h"
#include "tests/harness/tmux.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kRule = "■─ ── ─ ───";  // the frame's rule lines

// Waits until the screen shows text and has not changed for a few polls.
bool wait_steady(TmuxSession& tmux, const std::string& text, std::chrono::milliseconds timeout) {
  std::string last;
  int steady = 0;
  return tmux.wait_until(
      [&] {
        const std::string now = tmux.capture_text();
        steady = now == last ? steady + 1 : 0;
        last = now;
        return steady >= 3 && now.find(text) != std::string::npos;
      },
      timeout);
}

TEST(EndToEndMedia, ExtrasMenuPlaysAModuleAndShowsThePicture) {
  LUMO_SKIP_WITHOUT_TMUX();
  const fs::path magview = build_dir() / "magview";
  const fs::path magazine = build_dir() / "magazine";
  if (!fs::exists(magview)) GTEST_SKIP() << "build/magview is not built";
  if (!fs::exists(magazine / "data.dat")) GTEST_SKIP() << "build/magazine/data.dat is not built";

  const fs::path dir = fs::temp_directory_path() / ("lumo_e2e_media_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(magazine, dir, fs::copy_options::recursive);

  TmuxSession::Options options;
  options.command = "exec '" + magview.string() + "'";
  options.working_dir = dir;
  options.environment = {"TERM=xterm-256color"};
  TmuxSession tmux(options);

  // Font chooser, intro, menu 1; row 13 opens the extras menu.
  ASSERT_TRUE(wait_steady(tmux, "", 20s));
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(wait_steady(tmux, kRule, 60s)) << tmux.capture_text();
  tmux.send_keys({"Down", "Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(wait_steady(tmux, kRule, 20s)) << tmux.capture_text();
  const TermScreen extras = tmux.screen();
  const std::string extras_row8 = extras.row_text(8);

  // Row 11: the first module. The player's screen, then Escape.
  tmux.send_keys({"Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(tmux.wait_for_text("cp.EXE  module player", 10s)) << tmux.capture_text();
  EXPECT_TRUE(tmux.wait_for_text("1.S3M", 2s)) << tmux.capture_text();
  const std::string playing = tmux.capture_text();
  EXPECT_TRUE(tmux.wait_until([&] { return tmux.capture_text() != playing; }, 3s))
      << "the player's screen moves while it plays";
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(wait_steady(tmux, kRule, 10s)) << tmux.capture_text();
  EXPECT_EQ(tmux.screen().row_text(8), extras_row8) << tmux.capture_text();
  EXPECT_EQ(tmux.capture_text().find("module player"), std::string::npos);

  // Row 14: the GIF. It stays until a key, then the menu comes back.
  tmux.send_keys({"Down", "Down", "Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(tmux.wait_until(
      [&] { return tmux.capture_text().find(kRule) == std::string::npos; }, 10s))
      << tmux.capture_text();
  ASSERT_TRUE(wait_steady(tmux, "▀", 10s)) << tmux.capture_text();
  const std::string picture = tmux.capture_text();
  tmux.send_keys({"Space"});
  ASSERT_TRUE(wait_steady(tmux, kRule, 10s)) << tmux.capture_text();
  EXPECT_NE(tmux.capture_text(), picture);
  EXPECT_EQ(tmux.screen().row_text(8), extras_row8) << tmux.capture_text();

  tmux.kill();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lumo::test
