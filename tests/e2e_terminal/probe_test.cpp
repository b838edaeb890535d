// The real terminal layer under tmux: the probe program (probe/probe.cpp)
// shows a known screen and lists its keys; these tests read the screen back
// and check that every way out leaves the terminal as it was.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/cp437.h"
#include "tests/harness/paths.h"
#include "tests/harness/shell.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/tmux.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;
using test::TmuxSession;
using namespace std::chrono_literals;

std::set<std::string> words_of(const std::string& text) {
  std::istringstream in(text);
  std::set<std::string> words;
  for (std::string word; in >> word;) words.insert(word);
  return words;
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string run_output(const std::string& command) { return test::run_shell(command).output; }

class ProbeTest : public testing::Test {
 protected:
  void SetUp() override {
    LUMO_SKIP_WITHOUT_TMUX();
    probe_ = test::build_dir() / "tests" / "e2e_terminal_probe";
    ASSERT_TRUE(fs::exists(probe_)) << probe_;
  }
  void TearDown() override { session_.reset(); }

  // The probe runs under a shell that then notes the terminal settings it
  // finds and ends with the probe's status.
  void start(std::vector<std::string> environment, const std::string& args = "", int cols = 80,
             int rows = 25) {
    TmuxSession::Options options;
    options.command = probe_.string() + " " + args +
                      "; status=$?; stty -a > stty.out; echo 'shell after the probe'; exit $status";
    options.working_dir = dir_;
    options.environment = std::move(environment);
    options.cols = cols;
    options.rows = rows;
    session_ = std::make_unique<TmuxSession>(options);
  }

  void start_ready(std::vector<std::string> environment = {"TERM=xterm-256color", "COLORTERM="},
                   const std::string& args = "") {
    start(std::move(environment), args);
    ASSERT_TRUE(session_->wait_for_text("PROBE READY")) << session_->capture_text();
  }

  int probe_pid() {
    int pid = -1;
    session_->wait_until([&] {
      std::ifstream in(dir_ / "probe.pid");
      return static_cast<bool>(in >> pid);
    });
    return pid;
  }

  std::set<std::string> tty_modes() { return words_of(run_output("stty -a -F " + session_->pane_tty())); }

  // The shell after the probe: normal screen, cursor shown, cooked mode.
  void expect_restored(int status) {
    ASSERT_EQ(session_->wait_for_exit(), status) << session_->capture_text();
    EXPECT_EQ(session_->pane_format("#{alternate_on}"), "0");
    EXPECT_EQ(session_->pane_format("#{cursor_flag}"), "1");
    const std::set<std::string> modes = words_of(read_file(dir_ / "stty.out"));
    for (const char* mode : {"icanon", "echo", "isig", "icrnl", "opost", "iexten"}) {
      EXPECT_TRUE(modes.count(mode)) << mode << " not restored";
    }
  }

  fs::path probe_;
  test::TempDir temp_;
  const fs::path& dir_ = temp_.path();
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(ProbeTest, ScreenShowsGlyphsAndColoursInEachMode) {
  struct Case {
    std::vector<std::string> environment;
    const char* mode_line;
  };
  const Case kCases[] = {
      {{"TERM=xterm-256color", "COLORTERM="}, "mode indexed256"},
      {{"TERM=xterm-256color", "COLORTERM=truecolor"}, "mode truecolor"},
      {{"TERM=xterm", "COLORTERM=24bit"}, "mode truecolor"},
      {{"TERM=linux", "COLORTERM="}, "mode plain16"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mode_line);
    start_ready(c.environment);
    ASSERT_TRUE(session_->wait_for_text(c.mode_line)) << session_->capture_text();
    const test::TermScreen screen = session_->screen();
    EXPECT_EQ(screen.at(1, 1).glyph, "P");
    EXPECT_EQ(screen.at(1, 1).fg, 15);
    EXPECT_EQ(screen.at(1, 1).bg, 1);
    for (int colour = 0; colour < 16; ++colour) {
      EXPECT_EQ(screen.at(3, 1 + colour).fg, colour) << colour;
      EXPECT_EQ(screen.at(3, 1 + colour).bg, 7 - colour % 8) << colour;
    }
    for (int byte = 0; byte < 256; ++byte) {
      const std::string want = byte == 0 || byte == 0xFF ? " " : cp437_to_utf8(static_cast<std::uint8_t>(byte));
      EXPECT_EQ(screen.at(5 + byte / 64, 1 + byte % 64).glyph, want) << byte;
    }
    for (const auto& row : screen.cells) {
      for (const auto& cell : row) EXPECT_FALSE(cell.bold) << "bold is never used for bright";
    }
    // the emulated hardware cursor, shown where it stands
    EXPECT_EQ(session_->pane_format("#{cursor_flag} #{cursor_x} #{cursor_y}"), "1 4 19");
    // both blink phases show
    auto blink_fg = [&] { return session_->screen().at(10, 1).fg; };
    EXPECT_TRUE(session_->wait_until([&] { return blink_fg() == 14; }));
    EXPECT_TRUE(session_->wait_until([&] { return blink_fg() == 0; }));
    EXPECT_EQ(session_->screen().at(10, 1).glyph, "B");
    session_->send_keys({"q"});
    expect_restored(0);
  }
}

TEST_F(ProbeTest, KeysArriveWhateverTermSays) {
  // Key names through tmux, then the raw spellings of other terminals: rxvt
  // F1, the Linux console's F2, application-mode Up, kitty's Enter, xterm F12.
  const std::string kRawKeys = "\x1b[11~\x1b[[B\x1bOA\x1b[13u\x1b[24~";
  const std::string kExpected =
      "keys: 00:48 00:50 00:3B 00:3C 00:3D 0D:1C 20:39 00:3B 00:3C 00:48 0D:1C 00:86";
  // (TERM=dumb is refused: it cannot place the cursor.)
  for (const char* term : {"xterm", "xterm-256color", "rxvt-unicode", "linux", "screen", "tmux-256color", "vt100"}) {
    SCOPED_TRACE(term);
    start_ready({std::string("TERM=") + term});
    session_->send_keys({"Up", "Down", "F1", "F2", "F3", "Enter", "Space"});
    session_->send_bytes(kRawKeys);
    EXPECT_TRUE(session_->wait_for_text(kExpected)) << session_->capture_text();
    session_->send_keys({"Escape"});  // alone: taken after the Escape timeout
    EXPECT_TRUE(session_->wait_for_text("00:86 1B:01")) << session_->capture_text();
    session_->send_keys({"q"});
    expect_restored(0);
  }
}

TEST_F(ProbeTest, EveryWayOutRestoresTheTerminal) {
  struct Case {
    const char* name;
    int signal;          // sent with kill(2); 0: a key is typed instead
    const char* key;
    int status;          // the probe's exit status
    const char* said;    // what the probe printed on its way out, if anything
  };
  const Case kCases[] = {
      {"normal end", 0, "q", 0, "probe done"},
      {"Ctrl-C typed", 0, "C-c", 130, "probe interrupted 0"},
      {"SIGINT", SIGINT, nullptr, 130, "probe interrupted 2"},
      {"SIGTERM", SIGTERM, nullptr, 143, "probe interrupted 15"},
      {"SIGHUP", SIGHUP, nullptr, 129, "probe interrupted 1"},
      {"SIGQUIT", SIGQUIT, nullptr, 131, "probe interrupted 3"},
      {"uncaught exception", 0, "t", 134, nullptr},
      {"exit() without leave", 0, "x", 3, nullptr},
      {"SIGSEGV", 0, "z", 139, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    start_ready();
    const int pid = probe_pid();
    ASSERT_GT(pid, 0);
    if (c.signal != 0) {
      ASSERT_EQ(::kill(pid, c.signal), 0);
    } else {
      session_->send_keys({c.key});
    }
    expect_restored(c.status);
    if (c.said != nullptr) {
      EXPECT_NE(session_->capture_text().find(c.said), std::string::npos) << session_->capture_text();
    }
  }
}

TEST_F(ProbeTest, SignalsRestoreEvenWhenTheProgramIsBusy) {
  // The probe sleeps without waiting for keys and never comes back to a
  // wait: after a second the handler restores the terminal itself and ends
  // it; a second signal does so at once. Only the handler can end it.
  struct Case {
    const char* name;
    int signals;
  };
  for (const Case& c : {Case{"one signal", 1}, Case{"two signals", 2}}) {
    SCOPED_TRACE(c.name);
    start_ready();
    const int pid = probe_pid();
    session_->send_keys({"b"});
    ASSERT_TRUE(session_->wait_for_text("busy"));
    for (int k = 0; k < c.signals; ++k) ::kill(pid, SIGTERM);
    expect_restored(143);
  }
}

TEST_F(ProbeTest, StopLeavesTheTerminalAndContinueRedraws) {
  // Under a job-control shell, as a reader would run it: stopped, the shell
  // has the normal screen; "fg" brings the probe back, redrawn.
  TmuxSession::Options options;
  options.command = "exec bash --norc --noprofile -i";
  options.working_dir = dir_;
  options.environment = {"TERM=xterm-256color", "PS1=$ "};
  session_ = std::make_unique<TmuxSession>(options);
  ASSERT_TRUE(session_->wait_for_text("$")) << session_->capture_text();
  session_->send_bytes(probe_.string() + "\r");
  ASSERT_TRUE(session_->wait_for_text("PROBE READY")) << session_->capture_text();
  const int pid = probe_pid();
  EXPECT_TRUE(tty_modes().count("-icanon")) << "raw while running";

  ASSERT_EQ(::kill(pid, SIGTSTP), 0);
  ASSERT_TRUE(session_->wait_until([&] { return test::process_state(pid) == 'T'; })) << "the probe did not stop";
  EXPECT_TRUE(session_->wait_until([&] { return session_->pane_format("#{alternate_on}") == "0"; }));
  EXPECT_EQ(session_->pane_format("#{cursor_flag}"), "1");
  EXPECT_TRUE(session_->wait_for_text("Stopped")) << session_->capture_text();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(test::process_state(pid), 'T') << "stays stopped (no spinning on a blocked SIGTSTP)";

  session_->send_bytes("fg\r");
  ASSERT_TRUE(session_->wait_until([&] { return session_->pane_format("#{alternate_on}") == "1"; }));
  ASSERT_TRUE(session_->wait_for_text("PROBE READY")) << "redrawn after continuing";
  EXPECT_EQ(session_->screen().at(1, 1).bg, 1);
  EXPECT_TRUE(tty_modes().count("-icanon")) << "raw again";
  session_->send_keys({"Up"});
  EXPECT_TRUE(session_->wait_for_text("keys: 00:48")) << session_->capture_text();
  session_->send_keys({"q"});
  ASSERT_TRUE(session_->wait_for_text("probe done")) << session_->capture_text();
  EXPECT_EQ(session_->pane_format("#{alternate_on} #{cursor_flag}"), "0 1");
}

TEST_F(ProbeTest, StopThatCannotHappenKeepsTheProgramOnScreen) {
  // Without job control (sh -c) the process group is orphaned and the
  // kernel discards the stop: the probe must take the terminal back at once.
  start_ready();
  const int pid = probe_pid();
  ASSERT_EQ(::kill(pid, SIGTSTP), 0);
  std::this_thread::sleep_for(300ms);
  EXPECT_NE(test::process_state(pid), 'T');
  EXPECT_EQ(session_->pane_format("#{alternate_on}"), "1");
  EXPECT_TRUE(tty_modes().count("-icanon"));
  ASSERT_TRUE(session_->wait_for_text("PROBE READY"));
  session_->send_keys({"Up", "q"});
  expect_restored(0);
}

TEST_F(ProbeTest, FinalScreenStaysAboveThePrompt) {
  start_ready({"TERM=xterm-256color", "COLORTERM="}, "--final");
  session_->send_keys({"Up", "q"});
  expect_restored(0);
  const std::string text = session_->capture_history();
  const auto ready = text.find("PROBE READY");
  const auto keys = text.find("keys: 00:48 71:10");
  const auto status = text.find("shell after the probe");
  ASSERT_NE(ready, std::string::npos) << text;
  ASSERT_NE(keys, std::string::npos) << text;
  EXPECT_LT(keys, status);
  // the picture starts the history, in its colours
  const test::TermScreen picture = test::parse_capture(session_->capture_raw_history());
  EXPECT_EQ(picture.row_text(1), "PROBE READY");
  EXPECT_EQ(picture.at(1, 1).bg, 1);
  EXPECT_EQ(picture.at(1, 1).fg, 15);
  for (int colour = 0; colour < 16; ++colour) EXPECT_EQ(picture.at(3, 1 + colour).fg, colour);
}

TEST_F(ProbeTest, SmallTerminalSaysSoUntilLargeEnough) {
  start({"TERM=xterm-256color"}, "", 70, 20);
  ASSERT_TRUE(session_->wait_for_text("the magazine needs an 80x25 terminal, this one is 70x20"))
      << session_->capture_text();
  session_->resize(90, 29);
  ASSERT_TRUE(session_->wait_for_text("PROBE READY")) << session_->capture_text();
  // centred: 5 columns and 2 rows of margin
  const std::string text = session_->capture_text();
  std::istringstream lines(text);
  std::string line;
  int row = 0;
  int ready_row = -1;
  std::size_t ready_col = 0;
  while (std::getline(lines, line)) {
    if (const auto pos = line.find("PROBE READY"); pos != std::string::npos && ready_row < 0) {
      ready_row = row;
      ready_col = pos;
    }
    ++row;
  }
  EXPECT_EQ(ready_row, 2);
  EXPECT_EQ(ready_col, 5u);
  session_->send_keys({"q"});
  expect_restored(0);
}

// While the terminal is too small the program holds: keys typed meanwhile
// are not taken, they come once it is large enough; Ctrl-C still ends it.
TEST_F(ProbeTest, TooSmallHoldsTheKeysUntilLargeEnough) {
  start_ready();
  session_->resize(60, 20);
  ASSERT_TRUE(session_->wait_for_text("this one is 60x20")) << session_->capture_text();
  session_->send_keys({"k", "l"});
  // A second resize is drawn only after the keys before it were read.
  session_->resize(62, 21);
  ASSERT_TRUE(session_->wait_for_text("this one is 62x21")) << session_->capture_text();
  EXPECT_EQ(read_file(dir_ / "probe.keys"), "");
  session_->resize(80, 25);
  ASSERT_TRUE(session_->wait_for_text("keys: 6B:25 6C:26")) << session_->capture_text();
  EXPECT_EQ(read_file(dir_ / "probe.keys"), "6B:25\n6C:26\n");
  session_->resize(70, 20);
  ASSERT_TRUE(session_->wait_for_text("this one is 70x20")) << session_->capture_text();
  session_->send_keys({"C-c"});
  expect_restored(130);
  EXPECT_EQ(read_file(dir_ / "probe.keys"), "6B:25\n6C:26\n");
}

TEST(ProbeWithoutTerminal, SaysSoAndEndsWithOne) {
  const fs::path probe = test::build_dir() / "tests" / "e2e_terminal_probe";
  const std::string out = run_output("cd /tmp && " + probe.string() + " </dev/null 2>&1; echo \"exit $?\"");
  EXPECT_NE(out.find("standard input is not one"), std::string::npos) << out;
  EXPECT_NE(out.find("exit 1"), std::string::npos) << out;
}

}  // namespace
}  // namespace lumo
