// A host's life around a program: entered once, the PC made on it, left with
// the screen the program keeps, its report said only after that; and the
// one choice of host for a program with a screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless_host.h"
#include "platform/host_shared/host_choice.h"
#include "platform/run_on_host.h"
#include "tests/harness/temp_dir.h"

namespace lumo {
namespace {

// Records its life: the title it was entered with, what it was left with,
// and how much had reached standard error by then.
class LoggingHost : public HeadlessHost {
 public:
  LoggingHost(std::optional<std::string> refusal, const std::ostringstream& errors)
      : refusal_(std::move(refusal)), errors_(errors) {}
  std::optional<std::string> enter(const char* title) override {
    ++enters;
    entered_title = title;
    return refusal_;
  }
  void leave(const Display* final_screen) override {
    ++leaves;
    kept_row = final_screen != nullptr ? std::optional(final_screen->row_text(1)) : std::nullopt;
    errors_before_leave = errors_.str();
  }

  int enters = 0;
  int leaves = 0;
  std::string entered_title;
  std::optional<std::string> kept_row;  // row 1 of the screen kept, if one was
  std::string errors_before_leave;

 private:
  std::optional<std::string> refusal_;
  const std::ostringstream& errors_;
};

// std::cerr into a string while it lives.
class CapturedErrors {
 public:
  CapturedErrors() : saved_(std::cerr.rdbuf(text.rdbuf())) {}
  ~CapturedErrors() { std::cerr.rdbuf(saved_); }
  CapturedErrors(const CapturedErrors&) = delete;
  CapturedErrors& operator=(const CapturedErrors&) = delete;
  std::ostringstream text;

 private:
  std::streambuf* saved_;
};

TEST(RunOnHost, EntersRunsAndLeavesWithTheScreenKeptThenReports) {
  enum class Ends { normally, without_screen, interrupted };
  struct Case {
    const char* what;
    std::optional<std::string> refusal;
    Ends ends;
    int exit_code;
    std::optional<std::string> kept_row;
    std::string errors;
  };
  const Case kCases[] = {
      {"refused", "no window here", Ends::normally, 1, std::nullopt, "prog: no window here\n"},
      {"ends with its screen", std::nullopt, Ends::normally, 3, "HELLO", "prog: said last\n"},
      {"ends without one", std::nullopt, Ends::without_screen, 0, std::nullopt, "prog: said last\n"},
      {"interrupted by SIGTERM", std::nullopt, Ends::interrupted, 128 + 15, std::nullopt, ""},
  };
  const test::TempDir dir;
  for (const Case& c : kCases) {
    const CapturedErrors errors;
    LoggingHost host(c.refusal, errors.text);
    int runs = 0;
    const int code = run_on_host(host, {"prog", "the title", dir.path()}, [&](Machine& machine) {
      ++runs;
      EXPECT_EQ(host.enters, 1) << c.what << ": entered before the PC is made";
      EXPECT_EQ(machine.dos.current_directory(), dir.path()) << c.what;
      machine.display.put_run(1, 1, "HELLO", 0x07);
      if (c.ends == Ends::interrupted) throw Interrupted{15};
      return ProgramOutcome{c.exit_code, c.ends == Ends::normally, "prog: said last\n"};
    });
    EXPECT_EQ(code, c.exit_code) << c.what;
    EXPECT_EQ(host.entered_title, "the title") << c.what;
    EXPECT_EQ(errors.text.str(), c.errors) << c.what;
    if (c.refusal) {
      EXPECT_EQ(runs, 0) << c.what << ": nothing runs on a host that refused";
      EXPECT_EQ(host.leaves, 0) << c.what;
      continue;
    }
    EXPECT_EQ(host.leaves, 1) << c.what;
    EXPECT_EQ(host.kept_row.has_value(), c.kept_row.has_value()) << c.what;
    if (host.kept_row && c.kept_row) {
      EXPECT_EQ(host.kept_row->substr(0, 5), *c.kept_row) << c.what;
    }
    EXPECT_EQ(host.errors_before_leave, "") << c.what << ": the report comes once the screen is given back";
  }
}

// Standard input from /dev/null and the display variables as given, while it lives.
class Surroundings {
 public:
  Surroundings(const char* display, const char* wayland) : saved_stdin_(::dup(STDIN_FILENO)) {
    const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::dup2(null_fd, STDIN_FILENO);
    ::close(null_fd);
    keep("DISPLAY", display);
    keep("WAYLAND_DISPLAY", wayland);
  }
  ~Surroundings() {
    ::dup2(saved_stdin_, STDIN_FILENO);
    ::close(saved_stdin_);
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  Surroundings(const Surroundings&) = delete;
  Surroundings& operator=(const Surroundings&) = delete;

 private:
  void keep(const char* name, const char* value) {
    const char* was = std::getenv(name);
    saved_.emplace_back(name, was != nullptr ? std::optional<std::string>(was) : std::nullopt);
    if (value != nullptr) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  int saved_stdin_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(HostChoice, AWindowWhenAskedOrWhenADisplayIsThereWithoutATerminal) {
  // A build without the window never prefers one (-DLUMO_WINDOW).
  constexpr HostKind kWithDisplay = LUMO_HAVE_WINDOW ? HostKind::window : HostKind::terminal;
  const struct {
    const char* what;
    bool window_asked;
    const char* display;
    const char* wayland;
    HostKind chosen;
  } kCases[] = {
      {"--window", true, nullptr, nullptr, HostKind::window},
      {"no display", false, nullptr, nullptr, HostKind::terminal},
      {"empty display variables", false, "", "", HostKind::terminal},
      {"an X display", false, ":7", nullptr, kWithDisplay},
      {"a Wayland display", false, nullptr, "wayland-1", kWithDisplay},
  };
  for (const auto& c : kCases) {
    const Surroundings around(c.display, c.wayland);
    ScreenOptions options;
    options.window = c.window_asked;
    EXPECT_EQ(screen_host(options), c.chosen) << c.what;
  }
  // Without a terminal on standard input the terminal host is refused
  // before anything is made.
  const Surroundings around(nullptr, nullptr);
  const MadeHost made = make_host(HostKind::terminal);
  EXPECT_EQ(made.host, nullptr);
  EXPECT_EQ(made.problem, "the magazine needs a terminal: standard input is not one");
}

}  // namespace
}  // namespace lumo
