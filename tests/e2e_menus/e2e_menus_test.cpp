// The real magview in tmux (80x25): from menu 1 into an article, two pages,
// back, into menu 2, back, and out through the exit entry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/paths.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Output of a shell command line (stdout only).
std::string capture_output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// One tmux server of our own (its own socket), one 80x25 window.
class TmuxSession {
 public:
  TmuxSession() : socket_("lumo_e2e_menus_" + std::to_string(::getpid())) {}
  ~TmuxSession() { tmux("kill-server"); }

  bool start(const fs::path& directory, const fs::path& program) {
    const std::string line = "cd " + shell_quote(directory.string()) + " && exec " +
                             shell_quote(program.string());
    return tmux("new-session -d -x 80 -y 25 -s e2e " + shell_quote(line) +
                " \\; set-option -g remain-on-exit on") == 0;
  }
  void keys(const std::string& names) { tmux("send-keys -t e2e " + names); }
  std::string screen() {
    return capture_output("tmux -L " + socket_ + " capture-pane -p -t e2e 2>/dev/null");
  }
  bool dead() {
    return capture_output("tmux -L " + socket_ + " display-message -p -t e2e '#{pane_dead}' 2>/dev/null")
               .rfind("1", 0) == 0;
  }

  // Waits until the screen holds `text` and has stopped changing.
  bool wait_for(const std::string& text, std::chrono::milliseconds timeout = 30s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::string last;
    int steady = 0;
    while (std::chrono::steady_clock::now() < end) {
      const std::string now = screen();
      steady = now == last ? steady + 1 : 0;
      last = now;
      if (now.find(text) != std::string::npos && steady >= 3) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  bool wait_dead(std::chrono::milliseconds timeout = 30s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (dead()) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

 private:
  int tmux(const std::string& args) {
    return std::system(("tmux -L " + socket_ + " " + args + " >/dev/null 2>&1").c_str());
  }
  std::string socket_;
};

// Row `row` (1-25) of a captured screen.
std::string row_of(const std::string& screen, int row) {
  std::size_t at = 0;
  for (int r = 1; r < row && at != std::string::npos; ++r) {
    at = screen.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos) return "";
  return screen.substr(at, screen.find('\n', at) - at);
}

TEST(EndToEnd, MenusAnArticleAndBackOut) {
  const fs::path magview = build_dir() / "magview";
  const fs::path magazine = build_dir() / "magazine";
  if (!fs::exists(magview)) GTEST_SKIP() << "build/magview is not built yet";
  if (!fs::exists(magazine / "data.dat")) GTEST_SKIP() << "build/magazine/data.dat is not built yet";
  if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";

  const fs::path dir = fs::temp_directory_path() / ("lumo_e2e_menus_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(magazine, dir, fs::copy_options::recursive);

  TmuxSession tmux;
  ASSERT_TRUE(tmux.start(dir, magview));
  const std::string kRule = "■─ ── ─ ───";  // the frame's rule lines

  // The font chooser: Enter takes the font shown; the intro leads to menu 1.
  ASSERT_TRUE(tmux.wait_for("")) << tmux.screen();
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.wait_for(kRule, 60s)) << tmux.screen();
  ASSERT_NE(row_of(tmux.screen(), 6).find(kRule), std::string::npos) << tmux.screen();
  const std::string menu1 = tmux.screen();
  const std::string menu1_row8 = row_of(menu1, 8);
  ASSERT_FALSE(menu1_row8.find_first_not_of(' ') == std::string::npos) << menu1;

  // Row 8: the first article. Page 1, page 2, then back to menu 1.
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.wait_for(kRule)) << tmux.screen();
  const std::string page1 = tmux.screen();
  EXPECT_NE(page1, menu1);
  EXPECT_TRUE(row_of(page1, 17).find_first_not_of(' ') == std::string::npos) << page1;
  tmux.keys("Down");
  ASSERT_TRUE(tmux.wait_for(kRule)) << tmux.screen();
  const std::string page2 = tmux.screen();
  EXPECT_NE(page2, page1);
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.wait_for(menu1_row8.substr(menu1_row8.find_first_not_of(' ')))) << tmux.screen();
  EXPECT_EQ(row_of(tmux.screen(), 8), menu1_row8);

  // Row 12: menu 2, article variant; its row 15 leads back to menu 1.
  tmux.keys("Down Down Down Down Enter");
  ASSERT_TRUE(tmux.wait_for(kRule)) << tmux.screen();
  const std::string menu2 = tmux.screen();
  EXPECT_NE(row_of(menu2, 8), menu1_row8) << menu2;
  tmux.keys("Down Down Down Down Down Down Down Enter");
  ASSERT_TRUE(tmux.wait_for(menu1_row8.substr(menu1_row8.find_first_not_of(' ')))) << tmux.screen();
  EXPECT_EQ(row_of(tmux.screen(), 8), menu1_row8);

  // Row 15: the exit. The program ends and takes its data directory along.
  tmux.keys("Down Down Down Down Down Down Down Enter");
  ASSERT_TRUE(tmux.wait_dead()) << tmux.screen();
  EXPECT_FALSE(fs::exists(dir / "data"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lumo::test
