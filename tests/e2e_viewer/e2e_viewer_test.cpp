// The real build/magview in tmux (80x25), in a copy of build/magazine/: the
// title screen's rows and colours under the font chooser, and a full tour
// that copies BLOODVIEW out with F1 and leaves by the exit entry.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/colours.h"
#include "tests/harness/paths.h"
#include "tests/harness/shell.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string output_of(const std::string& command) { return run_shell(command).output; }

// One cell read back from the terminal: its glyph and its PC colours.
struct ShownCell {
  std::string glyph = " ";
  int foreground = 7;
  int background = 0;
};
using ShownRow = std::vector<ShownCell>;

// Reads SGR colours as the terminal layer writes them (16 colours, the
// 256-colour cube or RGB) back into PC colours.
class SgrReader {
 public:
  void apply(const std::vector<int>& p) {
    if (p.empty()) {
      reset();
      return;
    }
    for (std::size_t i = 0; i < p.size(); ++i) {
      const int code = p[i];
      if (code == 0) {
        reset();
      } else if (code >= 30 && code <= 37) {
        fg_ = vga_from_sgr_order(code - 30);
      } else if (code >= 90 && code <= 97) {
        fg_ = vga_from_sgr_order(code - 90) + 8;
      } else if (code >= 40 && code <= 47) {
        bg_ = vga_from_sgr_order(code - 40);
      } else if (code >= 100 && code <= 107) {
        bg_ = vga_from_sgr_order(code - 100) + 8;
      } else if (code == 39) {
        fg_ = 7;
      } else if (code == 49) {
        bg_ = 0;
      } else if ((code == 38 || code == 48) && i + 1 < p.size()) {
        std::optional<int> colour;
        if (p[i + 1] == 5 && i + 2 < p.size()) {
          colour = vga_from_xterm256(p[i + 2]);
          i += 2;
        } else if (p[i + 1] == 2 && i + 4 < p.size()) {
          colour = vga_from_rgb(Rgb{static_cast<std::uint8_t>(p[i + 2]),
                                    static_cast<std::uint8_t>(p[i + 3]),
                                    static_cast<std::uint8_t>(p[i + 4])});
          i += 4;
        }
        (code == 38 ? fg_ : bg_) = colour.value_or(-1);
      }
    }
  }
  int foreground() const { return fg_; }
  int background() const { return bg_; }

 private:
  void reset() {
    fg_ = 7;
    bg_ = 0;
  }
  int fg_ = 7;
  int bg_ = 0;
};

// capture-pane -e output: text with SGR sequences, one line per row.
std::vector<ShownRow> parse_capture(const std::string& capture) {
  std::vector<ShownRow> rows;
  SgrReader sgr;
  ShownRow row;
  for (std::size_t i = 0; i < capture.size();) {
    const unsigned char c = static_cast<unsigned char>(capture[i]);
    if (c == '\n') {
      rows.push_back(row);
      row.clear();
      ++i;
    } else if (c == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t j = i + 2;
      std::vector<int> params;
      int value = -1;
      while (j < capture.size() && (std::isdigit(static_cast<unsigned char>(capture[j])) ||
                                    capture[j] == ';' || capture[j] == ':')) {
        if (capture[j] == ';' || capture[j] == ':') {
          params.push_back(value < 0 ? 0 : value);
          value = -1;
        } else {
          value = (value < 0 ? 0 : value * 10) + (capture[j] - '0');
        }
        ++j;
      }
      if (value >= 0 || !params.empty()) params.push_back(value < 0 ? 0 : value);
      if (j < capture.size() && capture[j] == 'm') sgr.apply(params);
      i = j + 1;
    } else {
      std::size_t length = 1;
      if (c >= 0xF0)
        length = 4;
      else if (c >= 0xE0)
        length = 3;
      else if (c >= 0xC0)
        length = 2;
      row.push_back(ShownCell{capture.substr(i, length), sgr.foreground(), sgr.background()});
      i += length;
    }
  }
  if (!row.empty()) rows.push_back(row);
  return rows;
}

class Tmux {
 public:
  Tmux() : socket_("lumo_e2e_viewer_" + std::to_string(::getpid())) {}
  ~Tmux() { run("kill-server"); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // The shell around the program notes its exit status in status_file (a
  // shell reaps its child at once; tmux's own record of it can lag).
  bool start(const fs::path& dir, const fs::path& program, const fs::path& status_file) {
    status_file_ = status_file;
    const std::string line = "cd " + shell_quote(dir.string()) + " && env TERM=tmux-256color " +
                             shell_quote(program.string()) + "; echo $? > " +
                             shell_quote(status_file.string());
    return run("new-session -d -x 80 -y 25 -s e2e " + shell_quote(line) +
               " \\; set-option -g remain-on-exit on") == 0;
  }
  void keys(const std::string& names) { run("send-keys -t e2e " + names); }
  std::string text() { return output_of(tmux() + " capture-pane -p -t e2e 2>/dev/null"); }
  std::vector<ShownRow> cells() {
    return parse_capture(output_of(tmux() + " capture-pane -p -e -N -t e2e 2>/dev/null"));
  }
  bool dead() {
    return output_of(tmux() + " display-message -p -t e2e '#{pane_dead}' 2>/dev/null")
               .rfind("1", 0) == 0;
  }
  // The program's process: the child of the pane's shell.
  int program_pid() {
    const std::string shell =
        output_of(tmux() + " display-message -p -t e2e '#{pane_pid}' 2>/dev/null");
    return std::atoi(output_of("pgrep -P " + std::to_string(std::atoi(shell.c_str()))).c_str());
  }
  // The program's exit status as its shell saw it; -1 before it ended.
  int exit_status() {
    for (int look = 0; look < 20; ++look) {
      std::ifstream in(status_file_);
      int status = -1;
      if (in >> status) return status;
      std::this_thread::sleep_for(50ms);
    }
    return -1;
  }

  // Until the screen holds (or, with present = false, no longer holds)
  // `text` and has not changed for a few looks.
  bool wait_for(const std::string& wanted, bool present = true,
                std::chrono::milliseconds timeout = 30s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::string last;
    int steady = 0;
    while (std::chrono::steady_clock::now() < end) {
      const std::string now = text();
      steady = now == last ? steady + 1 : 0;
      last = now;
      if ((now.find(wanted) != std::string::npos) == present && steady >= 3) return true;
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
  std::string tmux() const { return "tmux -L " + socket_; }
  int run(const std::string& args) {
    return std::system((tmux() + " " + args + " >/dev/null 2>&1").c_str());
  }
  std::string socket_;
  fs::path status_file_;
};

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "tmux is not installed";
    const fs::path magazine = build_dir() / "magazine";
    if (!fs::exists(build_dir() / "magview") || !fs::exists(magazine / "data.dat")) {
      GTEST_SKIP() << "needs build/magview and build/magazine/";
    }
    std::string pattern = (fs::temp_directory_path() / "lumo-e2e-viewer-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    fs::copy(magazine, dir_, fs::copy_options::recursive);
    ASSERT_TRUE(tmux_.start(dir_, build_dir() / "magview", dir_.string() + ".status"));
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
    if (!dir_.empty()) fs::remove(dir_.string() + ".status", ec);
  }

  fs::path dir_;
  Tmux tmux_;
};

std::string row_text(const ShownRow& row, int from, int to) {
  std::string out;
  for (int c = from; c <= to && c <= static_cast<int>(row.size()); ++c) out += row[c - 1].glyph;
  return out;
}

void expect_colours(const ShownRow& row, int from, int to, int foreground, int background,
                    const char* what) {
  for (int c = from; c <= to && c <= static_cast<int>(row.size()); ++c) {
    EXPECT_EQ(row[c - 1].foreground, foreground) << what << ", column " << c;
    EXPECT_EQ(row[c - 1].background, background) << what << ", column " << c;
  }
}

TEST_F(EndToEnd, TheTitleScreenStandsAroundTheFontChooser) {
  ASSERT_TRUE(tmux_.wait_for("Use Coursor UP & DOWN")) << tmux_.text();
  const auto rows = tmux_.cells();
  ASSERT_GE(rows.size(), 24u) << tmux_.text();
  EXPECT_EQ(row_text(rows[0], 33, 49), "THE LUMO MAGAZINE");
  expect_colours(rows[0], 1, 80, 11, 1, "title row");
  std::string band;
  for (int i = 0; i < 80; ++i) band += "▒";
  for (const int r : {2, 3, 14, 23}) {
    EXPECT_EQ(row_text(rows[r - 1], 1, 80), band) << "row " << r;
    expect_colours(rows[r - 1], 1, 80, 9, 7, "band");
  }
  EXPECT_EQ(row_text(rows[6], 1, 8), band.substr(0, 8 * 3));
  EXPECT_EQ(row_text(rows[6], 35, 44), " MEDIEVAL ");
  expect_colours(rows[6], 36, 43, 11, 1, "the font name");
  EXPECT_EQ(row_text(rows[23], 1, 20), "Issue #1  January'96");
  expect_colours(rows[23], 1, 36, 15, 1, "issue line");
  EXPECT_EQ(row_text(rows[23], 37, 43), "■K■V■X■");
  expect_colours(rows[23], 37, 43, 14, 1, "sign");
  EXPECT_EQ(row_text(rows[23], 44, 79), "                     Code by KaRVoNE");
  expect_colours(rows[23], 44, 79, 7, 1, "credit");
  EXPECT_TRUE(fs::exists(dir_ / "data" / "mag1.dat"));
}

TEST_F(EndToEnd, AFullTourCopiesBloodviewAndLeavesNoDataDirectory) {
  ASSERT_TRUE(tmux_.wait_for("Use Coursor UP & DOWN")) << tmux_.text();
  tmux_.keys("Enter");
  ASSERT_TRUE(tmux_.wait_for("a word from the editor")) << tmux_.text();  // menu 1
  tmux_.keys("Down Down Down Down Down");
  ASSERT_TRUE(tmux_.wait_for("music pictures and the viewers")) << tmux_.text();
  tmux_.keys("Enter");
  ASSERT_TRUE(tmux_.wait_for("copy the viewers to your LuMo directory")) << tmux_.text();  // extras
  tmux_.keys("Enter");
  ASSERT_TRUE(tmux_.wait_for("Press F1 to decrunch BLOODVIEW")) << tmux_.text();
  tmux_.keys("F1");
  ASSERT_TRUE(tmux_.wait_for("copy the viewers to your LuMo directory")) << tmux_.text();
  EXPECT_TRUE(fs::exists(dir_ / "bv.exe"));
  tmux_.keys("Down Down Down Down Down Down Down Enter");
  ASSERT_TRUE(tmux_.wait_for("a word from the editor")) << tmux_.text();
  tmux_.keys("Down Down Down Down Down Down Down Enter");
  ASSERT_TRUE(tmux_.wait_dead()) << tmux_.text();
  EXPECT_EQ(tmux_.exit_status(), 0);
  EXPECT_TRUE(fs::exists(dir_ / "bv.exe"));
  EXPECT_TRUE(fs::exists(dir_ / "bv.doc"));
  EXPECT_FALSE(fs::exists(dir_ / "data"));
  EXPECT_FALSE(fs::exists(dir_ / "dk.exe"));
  EXPECT_FALSE(fs::exists(dir_ / "pv.exe"));
}

TEST_F(EndToEnd, CtrlCRestoresTheTerminalAndRemovesTheDataDirectory) {
  ASSERT_TRUE(tmux_.wait_for("Use Coursor UP & DOWN")) << tmux_.text();
  ASSERT_TRUE(fs::exists(dir_ / "data"));
  const auto pressed = std::chrono::steady_clock::now();
  tmux_.keys("C-c");
  ASSERT_TRUE(tmux_.wait_dead(5s));
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, 1500ms);
  EXPECT_EQ(tmux_.exit_status(), 130);
  EXPECT_FALSE(fs::exists(dir_ / "data"));
}

TEST_F(EndToEnd, SigtermInTheMenuRestoresTheTerminalAndRemovesTheDataDirectory) {
  ASSERT_TRUE(tmux_.wait_for("Use Coursor UP & DOWN")) << tmux_.text();
  tmux_.keys("Enter");
  ASSERT_TRUE(tmux_.wait_for("a word from the editor")) << tmux_.text();
  const int pid = tmux_.program_pid();
  ASSERT_GT(pid, 1);
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(tmux_.wait_dead(5s));
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 1500ms);
  EXPECT_EQ(tmux_.exit_status(), 128 + SIGTERM);
  EXPECT_FALSE(fs::exists(dir_ / "data"));
  EXPECT_TRUE(fs::exists(dir_ / "data.dat"));
}

}  // namespace
}  // namespace lumo::test
