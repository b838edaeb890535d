// textedition on the line host: its output going to a file, plain lines, and
// a failure report that cannot wait for a key does not hang; in a terminal,
// the failure report's key wait gives the terminal's modes back on every
// way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/harness/paths.h"
#include "tests/harness/shell.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/tmux.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

class TexteditionLines : public testing::Test {
 protected:
  void SetUp() override {
    program_ = test::build_dir() / "textedition";
    const fs::path magazine = test::build_dir() / "magazine";
    if (!fs::exists(program_) || !fs::exists(magazine / "data.dat")) {
      GTEST_SKIP() << "needs build/textedition and build/magazine/data.dat";
    }
    fs::copy_file(magazine / "data.dat", dir() / "data.dat");
  }
  const fs::path& dir() const { return temp_.path(); }

  // Runs it with stdin from /dev/null and stdout into a file; a hang ends
  // after 20 s (exit status 124).
  int run(const std::string& environment) {
    const std::string command = "cd '" + dir().string() + "' && " + environment + " timeout 20 '" + program_.string() +
                                "' </dev/null >out.txt 2>err.txt";
    return test::run_shell(command).exit_code;
  }

  std::string output() const {
    std::ifstream in(dir() / "out.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path program_;
  test::TempDir temp_;
};

TEST_F(TexteditionLines, FourPlainLines) {
  EXPECT_EQ(run(""), 0);
  EXPECT_EQ(output(),
            "Create ASCII MAG \n"
            "Please Wait DECRUNCING . . .\n"
            "Calculating . . . \n"
            "File : lumo01.asc was created \n");
  EXPECT_TRUE(fs::exists(dir() / "lumo01.asc"));
}

TEST_F(TexteditionLines, FailureReportWithoutTerminalEndsAtOnce) {
  EXPECT_EQ(run("COMSPEC='C:\\NOPE.COM'"), 0) << "124 would be a hang";
  const std::string out = output();
  EXPECT_NE(out.find("Beliebige Taste zum Fortsetzen dr\xC3\xBC" "cken\n"), std::string::npos) << out;
}

// A COMSPEC that names no file makes the first command line fail: the
// failure report waits for a key in the terminal's own tmux pane, with the
// terminal set for single keys. The shell around it notes the modes before
// and after.
class TexteditionInATerminal : public TexteditionLines {
 protected:
  void SetUp() override {
    LUMO_SKIP_WITHOUT_TMUX();
    TexteditionLines::SetUp();
  }
  // under_job_control: typed into an interactive sh, which can stop it.
  void start_at_the_key_wait(bool under_job_control = false) {
    const std::string run = "COMSPEC='C:\\NOPE.COM' " + test::shell_quote(program_.string());
    test::TmuxSession::Options options;
    options.command = under_job_control ? "stty -g > before; exec sh -i"
                                        : "stty -g > before; " + run + "; status=$?; stty -g > after; exit $status";
    options.working_dir = dir();
    options.environment = {"PS1=$ "};
    tmux_ = std::make_unique<test::TmuxSession>(options);
    if (under_job_control) {
      ASSERT_TRUE(tmux_->wait_for_text("$")) << tmux_->capture_text();
      tmux_->send_bytes(run + "\r");
    }
    // The prompt shows once the terminal takes single keys.
    ASSERT_TRUE(tmux_->wait_for_text("Beliebige Taste zum Fortsetzen drücken")) << tmux_->capture_text();
    ASSERT_NE(pane_modes(), read("before")) << "the key wait takes single keys";
  }
  std::string read(const char* name) const {
    std::ifstream in(dir() / name);
    std::string line;
    std::getline(in, line);
    return line;
  }
  std::string pane_modes() const {
    std::string modes = test::run_shell("stty -g -F " + test::shell_quote(tmux_->pane_tty())).output;
    while (!modes.empty() && modes.back() == '\n') modes.pop_back();
    return modes;
  }

  std::unique_ptr<test::TmuxSession> tmux_;
};

TEST_F(TexteditionInATerminal, ASignalDuringTheKeyWaitGivesTheModesBack) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    start_at_the_key_wait();
    const int pid = tmux_->program_pid();
    ASSERT_GT(pid, 1);
    ASSERT_EQ(::kill(pid, signal), 0);
    EXPECT_EQ(tmux_->wait_for_exit(), 128 + signal) << tmux_->capture_text();
    EXPECT_FALSE(read("before").empty());
    EXPECT_EQ(read("after"), read("before")) << "stty -g after the run";
    tmux_->kill();
  }
}

TEST_F(TexteditionInATerminal, AStopDuringTheKeyWaitGivesTheModesBackUntilItContinues) {
  start_at_the_key_wait(true);
  const std::string keyed = pane_modes();
  const int pid = tmux_->program_pid();
  ASSERT_GT(pid, 1);
  ASSERT_EQ(::kill(pid, SIGTSTP), 0);
  ASSERT_TRUE(tmux_->wait_until([&] { return test::process_state(pid) == 'T'; })) << tmux_->capture_text();
  ASSERT_TRUE(tmux_->wait_for_text("Stopped")) << tmux_->capture_text();
  EXPECT_EQ(pane_modes(), read("before")) << "the reader's modes while it is stopped";
  tmux_->send_bytes("fg\r");
  EXPECT_TRUE(tmux_->wait_until([&] { return pane_modes() == keyed; })) << "single keys again";
  tmux_->send_keys({"x"});
  ASSERT_TRUE(tmux_->wait_until([&] { return test::process_state(pid) == '?'; })) << "ended by the key";
  tmux_->send_bytes("stty -g > after; exit 7\r");
  EXPECT_EQ(tmux_->wait_for_exit(), 7) << tmux_->capture_text();
  EXPECT_EQ(read("after"), read("before"));
}

}  // namespace
}  // namespace lumo
