// The real magview in tmux (80x25): from menu 1 into an article, two pages,
// back, into menu 2, back, and out through the exit entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness/magview_in_tmux.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;

TEST(EndToEnd, MenusAnArticleAndBackOut) {
  LUMO_SKIP_WITHOUT_MAGVIEW_IN_TMUX();
  MagviewInTmux run(std::vector<std::string>{});  // the TERM tmux gives the pane
  TmuxSession& tmux = run.tmux();
  const fs::path& dir = run.dir();

  // The font chooser: Enter takes the font shown; the intro leads to menu 1.
  ASSERT_TRUE(run.wait_for_chooser()) << tmux.capture_text();
  const std::vector<std::string> article = read_article(dir / "data" / "I.dat");
  ASSERT_GE(article.size(), 21u) << "two full pages";
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(run.wait_for_menu("mag1.dat", 8)) << tmux.capture_text();
  const std::string menu1_row8 = tmux.screen().row_text(8);

  // Row 8: the first article. Page 1, page 2, then back to menu 1.
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for_screen([&](const TermScreen& s) { return shows_page(s, article, 0); }))
      << tmux.capture_text();
  EXPECT_EQ(tmux.screen().row_text(17), "") << tmux.capture_text();
  tmux.send_keys({"Down"});
  ASSERT_TRUE(tmux.wait_for_screen([&](const TermScreen& s) { return shows_page(s, article, 10); }))
      << tmux.capture_text();
  EXPECT_EQ(tmux.screen().row_text(17), "") << tmux.capture_text();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(run.wait_for_menu("mag1.dat", 8)) << tmux.capture_text();
  EXPECT_EQ(tmux.screen().row_text(8), menu1_row8);

  // Row 12: menu 2, article variant; its row 15 leads back to menu 1.
  tmux.send_keys({"Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(run.wait_for_menu("mag3.dat", 8)) << tmux.capture_text();
  tmux.send_keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down"});
  ASSERT_TRUE(run.wait_for_menu("mag3.dat", 15)) << tmux.capture_text();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(run.wait_for_menu("mag1.dat", 8)) << tmux.capture_text();

  // Row 15: the exit. The program ends and takes its data directory along.
  EXPECT_EQ(run.leave_by_the_exit_entry(), 0) << tmux.capture_text();
  EXPECT_FALSE(fs::exists(dir / "data"));
}

}  // namespace
}  // namespace lumo::test
