#pragma once
// build/magview in a tmux pane (80x25) of its own, in a fresh copy of
// build/magazine: the set-up of the end-to-end runs of the viewer, and the
// screens they wait for on the way.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/harness/magazine_screens.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/tmux.h"

namespace lumo::test {

class MagviewInTmux {
 public:
  // Why it cannot run here (no tmux, magview or the magazine not built), or nothing.
  static std::optional<std::string> unavailable_reason();

  // environment: "NAME=value" for the pane (TERM too).
  explicit MagviewInTmux(std::vector<std::string> environment = {"TERM=tmux-256color"});

  const std::filesystem::path& dir() const { return temp_.path(); }
  TmuxSession& tmux() { return *tmux_; }

  // The font chooser over the title screen, on its first font.
  bool wait_for_chooser();
  // A menu of the list file in data/ ("mag1.dat") with its bar on bar_row.
  bool wait_for_menu(const char* list_file, int bar_row);
  // From menu 1 with its bar on the first entry: down to the exit entry and
  // Enter. The program's exit status, or nothing when it did not end.
  std::optional<int> leave_by_the_exit_entry();

 private:
  TempDir temp_;  // outlives the session, which waits for the program to end
  std::optional<TmuxSession> tmux_;
};

}  // namespace lumo::test

// Skips the test when magview cannot run in tmux here.
#define LUMO_SKIP_WITHOUT_MAGVIEW_IN_TMUX()                                     \
  do {                                                                          \
    if (auto lumo_reason = ::lumo::test::MagviewInTmux::unavailable_reason()) { \
      GTEST_SKIP() << *lumo_reason;                                             \
    }                                                                           \
  } while (false)
