// The real magview in tmux (80x25): from menu 1 into an article, two pages,
// back, into menu 2, back, and out through the exit entry.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/harness/paths.h"
#include "tests/harness/session.h"
#include "tests/harness/tmux.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Row `row` (1-25) of a screen, trailing blanks trimmed.
std::string row_of(TmuxSession& tmux, int row) { return tmux.screen().row_text(row); }

// Waits until the screen shows `text` and has not changed for half a
// second (the frame animations and the pager's scrolling are over).
bool settle_on(TmuxSession& tmux, const std::string& text, std::chrono::milliseconds timeout = 30s) {
  std::string last;
  auto since = std::chrono::steady_clock::now();
  return tmux.wait_until(
      [&] {
        const std::string now = tmux.capture_raw();
        if (now != last) {
          last = now;
          since = std::chrono::steady_clock::now();
          return false;
        }
        return std::chrono::steady_clock::now() - since >= 500ms && now.find(text) != std::string::npos;
      },
      timeout);
}

TEST(EndToEnd, MenusAnArticleAndBackOut) {
  const fs::path magview = build_dir() / "magview";
  const fs::path magazine = build_dir() / "magazine";
  if (!fs::exists(magview)) GTEST_SKIP() << "build/magview is not built yet";
  if (!fs::exists(magazine / "data.dat")) GTEST_SKIP() << "build/magazine/data.dat is not built yet";
  LUMO_SKIP_WITHOUT_TMUX();

  const TempDir temp;  // removed with everything in it at the end
  const fs::path& dir = temp.path();
  fs::copy(magazine, dir, fs::copy_options::recursive);

  TmuxSession::Options options;
  options.command = magview.string();
  options.working_dir = dir;
  TmuxSession tmux(options);
  const std::string kRule = "■─ ── ─ ───";  // the frame's rule lines

  // The font chooser: Enter takes the font shown; the intro leads to menu 1.
  ASSERT_TRUE(settle_on(tmux, "", 30s)) << tmux.capture_text();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(settle_on(tmux, kRule, 60s)) << tmux.capture_text();
  ASSERT_NE(row_of(tmux, 6).find(kRule), std::string::npos) << tmux.capture_text();
  const std::string menu1 = tmux.capture_text();
  const std::string menu1_row8 = row_of(tmux, 8);
  ASSERT_NE(menu1_row8.find_first_not_of(' '), std::string::npos) << menu1;
  const std::string menu1_entry = menu1_row8.substr(menu1_row8.find_first_not_of(' '));

  // Row 8: the first article. Page 1, page 2, then back to menu 1.
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(settle_on(tmux, kRule)) << tmux.capture_text();
  const std::string page1 = tmux.capture_text();
  EXPECT_NE(page1, menu1);
  const std::string page1_top = row_of(tmux, 7);
  EXPECT_EQ(row_of(tmux, 17), "") << page1;
  tmux.send_keys({"Down"});
  ASSERT_TRUE(tmux.wait_until([&] { return tmux.capture_text() != page1; })) << page1;
  ASSERT_TRUE(settle_on(tmux, kRule)) << tmux.capture_text();
  EXPECT_EQ(row_of(tmux, 17), "") << tmux.capture_text();
  EXPECT_NE(row_of(tmux, 7), page1_top) << "page 2 has scrolled in";
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(settle_on(tmux, menu1_entry)) << tmux.capture_text();
  EXPECT_EQ(row_of(tmux, 8), menu1_row8);

  // Row 12: menu 2, article variant; its row 15 leads back to menu 1.
  tmux.send_keys({"Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(tmux.wait_until([&] { return row_of(tmux, 8) != menu1_row8; }, 30s)) << tmux.capture_text();
  ASSERT_TRUE(settle_on(tmux, kRule)) << tmux.capture_text();
  tmux.send_keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(tmux.wait_until([&] { return row_of(tmux, 8) == menu1_row8; }, 30s)) << tmux.capture_text();
  ASSERT_TRUE(settle_on(tmux, menu1_entry)) << tmux.capture_text();

  // Row 15: the exit. The program ends and takes its data directory along.
  tmux.send_keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(tmux.wait_until([&] { return tmux.exit_status().has_value(); }, 30s))
      << tmux.pane_format("dead #{pane_dead} status #{pane_dead_status} signal #{pane_dead_signal}") << "\n"
      << tmux.capture_text();
  EXPECT_EQ(tmux.exit_status(), std::optional<int>(0));
  EXPECT_FALSE(fs::exists(dir / "data"));
}

}  // namespace
}  // namespace lumo::test
