#pragma once
// End-to-end runs: a real binary in a detached 80x25 tmux session of its own
// (its own server socket), keys sent by name, the screen read back with
// colours as PC colour numbers so tests can compare with attribute bytes.
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/model_terminal.h"
#include "tests/harness/temp_dir.h"

namespace lumo::test {

struct TermScreen {
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  std::array<std::array<TermCell, kCols>, kRows> cells{};

  const TermCell& at(int row, int col) const { return cells[row - 1][col - 1]; }  // from 1
  std::string row_text(int row) const;  // trailing blanks trimmed
  std::string text() const;             // all rows, '\n' after each
  bool contains(std::string_view text) const;
};

// Reads `tmux capture-pane -p -e` output back into cells: its first 25
// lines shown on the model terminal (model_terminal.h), as a terminal
// would show tmux's escape sequences.
TermScreen parse_capture(std::string_view capture);
// The capture's first 25 lines as bytes for a model terminal (no line feed
// after the last row, which would scroll the first away).
std::string capture_as_terminal_bytes(std::string_view capture);

// How long a wait for a screen may take before the test fails. Waits end
// as soon as the screen shows what they wait for, so this is no cost: it is
// room for a loaded machine and for screens drawn at the PC's pace.
inline constexpr std::chrono::seconds kScreenPatience{60};

// One program run in a tmux pane. The rules every end-to-end test follows:
//  - a test waits for the content it means (wait_for_text, wait_for_screen),
//    never for a fixed time or for the screen to stay unchanged a while:
//    animations pause between steps, and a loaded machine stretches them;
//  - the command's exit status is the one the pane's shell writes to a file
//    after it (exit_status, wait_for_exit): tmux's own record of a dead pane
//    can lag or never come;
//  - kill() (and the destructor) ends the server and waits until the
//    command's processes are gone, so a directory they work in can go next.
class TmuxSession {
 public:
  struct Options {
    std::string command;  // a shell command line
    std::filesystem::path working_dir = std::filesystem::current_path();
    std::vector<std::string> environment;  // "NAME=value", set in the pane (TERM too)
    int cols = 80;
    int rows = 25;
  };

  // Why end-to-end runs cannot happen here (tmux missing), or nothing.
  static std::optional<std::string> unavailable_reason();

  explicit TmuxSession(const Options& options);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // send-keys names: "Up", "F1", "Enter", "Escape", "C-c", "q" ...
  void send_keys(const std::vector<std::string>& names);
  // Bytes as they are, for the spellings of other terminals.
  void send_bytes(std::string_view bytes);

  std::string capture_raw();   // capture-pane -p -e -N (trailing blanks kept, in their colours)
  std::string capture_raw_history();  // the same from the first scrolled-off line
  std::string capture_text();  // capture-pane -p
  std::string capture_history();  // the scrolled-off lines too, then the screen
  TermScreen screen();

  // Polls until the screen shows the text / passes the check; false after
  // the timeout.
  bool wait_for_text(std::string_view text, std::chrono::milliseconds timeout = kScreenPatience);
  bool wait_for_screen(const std::function<bool(const TermScreen&)>& check,
                       std::chrono::milliseconds timeout = kScreenPatience);
  bool wait_until(const std::function<bool()>& condition,
                  std::chrono::milliseconds timeout = kScreenPatience);

  // A tmux format of the pane: "#{alternate_on}", "#{cursor_flag}" ...
  std::string pane_format(std::string_view format);

  // The command line's exit status ($? after it), once it has ended.
  std::optional<int> exit_status() const;
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout = kScreenPatience);
  // The first process of the command line below the shells around it: the
  // program a one-program command line runs. -1 when there is none.
  int program_pid();

  // Resizes the session's window (the program gets SIGWINCH).
  void resize(int cols, int rows);
  // The pane's terminal device, e.g. /dev/pts/3.
  std::string pane_tty() { return pane_format("#{pane_tty}"); }

  void kill();

 private:
  std::string tmux(std::vector<std::string> args, int* exit_code = nullptr) const;
  std::string socket_;
  TempDir files_;  // the exit status
  bool alive_ = false;
};

}  // namespace lumo::test

// Skips the test when tmux is not installed.
#define LUMO_SKIP_WITHOUT_TMUX()                                                   \
  do {                                                                             \
    if (auto lumo_reason = ::lumo::test::TmuxSession::unavailable_reason()) {      \
      GTEST_SKIP() << *lumo_reason;                                                \
    }                                                                              \
  } while (false)
