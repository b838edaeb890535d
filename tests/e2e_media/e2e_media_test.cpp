// The real magview in tmux (80x25): the extras menu, a module started and
// stopped with Escape, the GIF shown and dismissed, back to the menu each time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/harness/magview_in_tmux.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kRule = "■─ ── ─ ───";  // the frame's rule lines

TEST(EndToEndMedia, ExtrasMenuPlaysAModuleAndShowsThePicture) {
  LUMO_SKIP_WITHOUT_MAGVIEW_IN_TMUX();
  MagviewInTmux run({"TERM=xterm-256color"});
  TmuxSession& tmux = run.tmux();
  auto wait_for_extras = [&](int bar_row) { return run.wait_for_menu("mag2.dat", bar_row); };

  // Font chooser, intro, menu 1; row 13 opens the extras menu.
  ASSERT_TRUE(run.wait_for_chooser()) << tmux.capture_text();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(run.wait_for_menu("mag1.dat", 8)) << tmux.capture_text();
  tmux.send_keys({"Down", "Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(wait_for_extras(8)) << tmux.capture_text();
  const TermScreen extras = tmux.screen();

  // Row 11: the first module. The player's screen, then Escape.
  tmux.send_keys({"Down", "Down", "Down"});
  ASSERT_TRUE(wait_for_extras(11)) << tmux.capture_text();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for_text("cp.EXE  module player")) << tmux.capture_text();
  EXPECT_TRUE(tmux.wait_for_text("1.S3M")) << tmux.capture_text();
  const std::string playing = tmux.capture_text();
  EXPECT_TRUE(tmux.wait_until([&] { return tmux.capture_text() != playing; }))
      << "the player's screen moves while it plays";
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(wait_for_extras(8)) << tmux.capture_text();
  EXPECT_EQ(tmux.screen().text(), extras.text()) << "the menu as it was";
  EXPECT_EQ(tmux.capture_text().find("module player"), std::string::npos);

  // Row 14: the GIF. It stays until a key, then the menu comes back.
  tmux.send_keys({"Down", "Down", "Down", "Down", "Down", "Down"});
  ASSERT_TRUE(wait_for_extras(14)) << tmux.capture_text();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for_screen([&](const TermScreen& s) { return !s.contains(kRule) && s.contains("▀"); }))
      << tmux.capture_text();
  tmux.send_keys({"Space"});
  ASSERT_TRUE(wait_for_extras(8)) << tmux.capture_text();
  EXPECT_EQ(tmux.screen().text(), extras.text()) << "the menu as it was";

  // Out through menu 1's exit, so the program takes its data directory along.
  tmux.send_keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down"});
  ASSERT_TRUE(wait_for_extras(15)) << tmux.capture_text();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(run.wait_for_menu("mag1.dat", 8)) << tmux.capture_text();
  EXPECT_EQ(run.leave_by_the_exit_entry(), 0) << tmux.capture_text();
  EXPECT_FALSE(fs::exists(run.dir() / "data"));
}

}  // namespace
}  // namespace lumo::test
