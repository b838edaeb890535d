// The real magview in tmux (80x25): the extras menu, a module started and
// stopped with Escape, the GIF shown and dismissed, back to the menu each time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/harness/magazine_screens.h"
#include "tests/harness/paths.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/tmux.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kRule = "■─ ── ─ ───";  // the frame's rule lines

TEST(EndToEndMedia, ExtrasMenuPlaysAModuleAndShowsThePicture) {
  LUMO_SKIP_WITHOUT_TMUX();
  const fs::path magview = build_dir() / "magview";
  const fs::path magazine = build_dir() / "magazine";
  if (!fs::exists(magview)) GTEST_SKIP() << "build/magview is not built";
  if (!fs::exists(magazine / "data.dat")) GTEST_SKIP() << "build/magazine/data.dat is not built";

  const TempDir temp;  // outlives the session, which waits for the program to end
  const fs::path& dir = temp.path();
  ASSERT_TRUE(copy_magazine(dir));

  TmuxSession::Options options;
  options.command = "exec '" + magview.string() + "'";
  options.working_dir = dir;
  options.environment = {"TERM=xterm-256color"};
  TmuxSession tmux(options);
  auto wait_for_menu = [&](const MenuText& menu, int bar_row) {
    return tmux.wait_for_screen([&](const TermScreen& s) { return shows_menu(s, menu, bar_row); });
  };

  // Font chooser, intro, menu 1; row 13 opens the extras menu.
  ASSERT_TRUE(tmux.wait_for_screen([](const TermScreen& s) { return shows_font_chooser(s, "MEDIEVAL"); }))
      << tmux.capture_text();
  const MenuText menu1 = read_menu(dir / "data" / "mag1.dat");
  const MenuText extras_menu = read_menu(dir / "data" / "mag2.dat");
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(wait_for_menu(menu1, 8)) << tmux.capture_text();
  tmux.send_keys({"Down", "Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(wait_for_menu(extras_menu, 8)) << tmux.capture_text();
  const TermScreen extras = tmux.screen();

  // Row 11: the first module. The player's screen, then Escape.
  tmux.send_keys({"Down", "Down", "Down"});
  ASSERT_TRUE(wait_for_menu(extras_menu, 11)) << tmux.capture_text();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for_text("cp.EXE  module player")) << tmux.capture_text();
  EXPECT_TRUE(tmux.wait_for_text("1.S3M")) << tmux.capture_text();
  const std::string playing = tmux.capture_text();
  EXPECT_TRUE(tmux.wait_until([&] { return tmux.capture_text() != playing; }))
      << "the player's screen moves while it plays";
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(wait_for_menu(extras_menu, 8)) << tmux.capture_text();
  EXPECT_EQ(tmux.screen().text(), extras.text()) << "the menu as it was";
  EXPECT_EQ(tmux.capture_text().find("module player"), std::string::npos);

  // Row 14: the GIF. It stays until a key, then the menu comes back.
  tmux.send_keys({"Down", "Down", "Down", "Down", "Down", "Down"});
  ASSERT_TRUE(wait_for_menu(extras_menu, 14)) << tmux.capture_text();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for_screen([&](const TermScreen& s) { return !s.contains(kRule) && s.contains("▀"); }))
      << tmux.capture_text();
  tmux.send_keys({"Space"});
  ASSERT_TRUE(wait_for_menu(extras_menu, 8)) << tmux.capture_text();
  EXPECT_EQ(tmux.screen().text(), extras.text()) << "the menu as it was";

  // Out through menu 1's exit, so the program takes its data directory along.
  tmux.send_keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down"});
  ASSERT_TRUE(wait_for_menu(extras_menu, 15)) << tmux.capture_text();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(wait_for_menu(menu1, 8)) << tmux.capture_text();
  tmux.send_keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down"});
  ASSERT_TRUE(wait_for_menu(menu1, 15)) << tmux.capture_text();
  tmux.send_keys({"Enter"});
  EXPECT_EQ(tmux.wait_for_exit(), 0) << tmux.capture_text();
  EXPECT_FALSE(fs::exists(dir / "data"));
}

}  // namespace
}  // namespace lumo::test
