// The real build/magview in tmux in the surroundings a newcomer has: a
// terminal whose locale is not UTF-8 gets the screen in its own character
// set (ASCII for the C locale), and a terminal that cannot place the cursor
// is refused before anything is made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/harness/magview_in_tmux.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;

bool ascii_only(const std::string& text) {
  for (const char byte : text) {
    if (static_cast<unsigned char>(byte) >= 0x80) return false;
  }
  return true;
}

TEST(MagviewInALocale, TheCLocaleGetsEveryScreenInAsciiToTheClosingArt) {
  LUMO_SKIP_WITHOUT_MAGVIEW_IN_TMUX();
  MagviewInTmux run({"TERM=tmux-256color", "LC_ALL=C"});
  // The title's shaded bands (0xB1) and the sign's squares (0xFE) as '#'.
  const std::string band(80, '#');
  ASSERT_TRUE(run.tmux().wait_for_screen([&](const TermScreen& s) {
    return s.row_text(2) == band && s.row_text(24).find("#K#V#X#") != std::string::npos &&
           s.row_text(7).find(" MEDIEVAL ") != std::string::npos;
  })) << run.tmux().capture_text();
  EXPECT_TRUE(ascii_only(run.tmux().screen().text())) << run.tmux().capture_text();
  run.tmux().send_keys({"Enter"});
  ASSERT_TRUE(run.wait_for_menu("mag1.dat", 8)) << run.tmux().capture_text();
  const TermScreen menu = run.tmux().screen();
  EXPECT_TRUE(ascii_only(menu.text())) << menu.text();
  // The rules and the frame in ASCII, each row its 80 cells.
  EXPECT_NE(menu.text().find("-----"), std::string::npos) << menu.text();
  EXPECT_EQ(run.leave_by_the_exit_entry(), 0) << run.tmux().capture_text();
  const std::string closing = run.tmux().capture_text();
  EXPECT_TRUE(ascii_only(closing)) << closing;
  EXPECT_NE(closing.find("signs off issue #1"), std::string::npos) << closing;
  EXPECT_FALSE(fs::exists(run.dir() / "data"));
}

TEST(MagviewInALocale, ADumbTerminalIsRefusedAndNothingIsMade) {
  LUMO_SKIP_WITHOUT_MAGVIEW_IN_TMUX();
  MagviewInTmux run({"TERM=dumb"});
  EXPECT_EQ(run.tmux().wait_for_exit(), 1) << run.tmux().capture_text();
  EXPECT_TRUE(run.tmux().wait_for_text("TERM=dumb")) << run.tmux().capture_text();
  EXPECT_FALSE(fs::exists(run.dir() / "data"));
  EXPECT_EQ(run.tmux().pane_format("#{alternate_on}"), "0");
}

}  // namespace
}  // namespace lumo::test
