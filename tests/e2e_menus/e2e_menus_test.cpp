// The real magview in tmux (80x25): from menu 1 into an article, two pages,
// back, into menu 2, back, and out through the exit entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness/magazine_screens.h"
#include "tests/harness/paths.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/tmux.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;

TEST(EndToEnd, MenusAnArticleAndBackOut) {
  const fs::path magview = build_dir() / "magview";
  const fs::path magazine = build_dir() / "magazine";
  if (!fs::exists(magview)) GTEST_SKIP() << "build/magview is not built yet";
  if (!fs::exists(magazine / "data.dat")) GTEST_SKIP() << "build/magazine/data.dat is not built yet";
  LUMO_SKIP_WITHOUT_TMUX();

  const TempDir temp;  // outlives the session, which waits for the program to end
  const fs::path& dir = temp.path();
  ASSERT_TRUE(copy_magazine(dir));

  TmuxSession::Options options;
  options.command = magview.string();
  options.working_dir = dir;
  TmuxSession tmux(options);
  auto wait_for_menu = [&](const MenuText& menu, int bar_row) {
    return tmux.wait_for_screen([&](const TermScreen& s) { return shows_menu(s, menu, bar_row); });
  };

  // The font chooser: Enter takes the font shown; the intro leads to menu 1.
  ASSERT_TRUE(tmux.wait_for_screen([](const TermScreen& s) { return shows_font_chooser(s, "MEDIEVAL"); }))
      << tmux.capture_text();
  const MenuText menu1 = read_menu(dir / "data" / "mag1.dat");
  const MenuText menu2 = read_menu(dir / "data" / "mag3.dat");
  const std::vector<std::string> article = read_article(dir / "data" / "I.dat");
  ASSERT_GE(article.size(), 21u) << "two full pages";
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(wait_for_menu(menu1, 8)) << tmux.capture_text();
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
  ASSERT_TRUE(wait_for_menu(menu1, 8)) << tmux.capture_text();
  EXPECT_EQ(tmux.screen().row_text(8), menu1_row8);

  // Row 12: menu 2, article variant; its row 15 leads back to menu 1.
  tmux.send_keys({"Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(wait_for_menu(menu2, 8)) << tmux.capture_text();
  tmux.send_keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down"});
  ASSERT_TRUE(wait_for_menu(menu2, 15)) << tmux.capture_text();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(wait_for_menu(menu1, 8)) << tmux.capture_text();

  // Row 15: the exit. The program ends and takes its data directory along.
  tmux.send_keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down"});
  ASSERT_TRUE(wait_for_menu(menu1, 15)) << tmux.capture_text();
  tmux.send_keys({"Enter"});
  EXPECT_EQ(tmux.wait_for_exit(), 0) << tmux.capture_text();
  EXPECT_FALSE(fs::exists(dir / "data"));
}

}  // namespace
}  // namespace lumo::test
