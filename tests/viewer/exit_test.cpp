// exit_sequence: the fourteen steps, the hold, and its failure rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>

#include "platform/cp437.h"
#include "services/issue_unpack.h"
#include "tests/viewer/viewer_run.h"

namespace lumo::test {
namespace {

const std::vector<std::string> kExitCommands = {
    "mode co80",     "type end.ans",    "ansi.com /U ", "cd ..", "copy .\\data\\dk.exe >nul ",
    "dk data >nul:", "del dk.exe >nul", "kvx.com"};

// The command lines from the exit's first one on.
std::vector<std::string> exit_commands(const ViewerRun& run) {
  const auto& log = run.commands();
  for (std::size_t i = log.size(); i-- > 0;) {
    if (log[i] == "mode co80") return {log.begin() + static_cast<std::ptrdiff_t>(i), log.end()};
  }
  return {};
}

// A viewer as the intro leaves it: the issue unpacked (or, without a
// magazine, an empty data directory), failure routing set.
class Exit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (have_magazine()) {
      show_title(run.viewer);
    } else {
      fs::create_directory(run.dir.path() / "data");
      run.machine.dos.set_current_directory(run.dir.path() / "data");
    }
    run.rt.trap_errors([] {});
  }

  // Runs exit_sequence to the program's end; false if it never ended.
  bool run_exit() {
    try {
      exit_sequence(run.viewer);
    } catch (const ProgramEnd& end) {
      run.exit_code = end.exit_code;
      return true;
    } catch (const StopRun&) {
    }
    return false;
  }

  ViewerRun run;
};

TEST_F(Exit, FromMenuOneSweepsHoldsCleansUpAndEnds) {
  LUMO_NEED_MAGAZINE();
  open_frame(run.viewer);
  close_frame(run.viewer);
  bool row_checked = false;
  run.on_wait = [&](WaitReason reason, std::int64_t) {
    // The first wait of the hold: the rule on row 12 is gone.
    if (reason == WaitReason::pause && !row_checked && run.rt.window_top() == 1) {
      row_checked = true;
      EXPECT_EQ(run.row(12, 1, 79), std::string(79, ' '));
      EXPECT_EQ(run.row(6, 1, 79), std::string(79, ' '));
    }
  };
  ASSERT_TRUE(run_exit());
  EXPECT_TRUE(row_checked);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(exit_commands(run), kExitCommands);
  EXPECT_FALSE(fs::exists(run.dir.path() / "data"));
  EXPECT_FALSE(fs::exists(run.dir.path() / "dk.exe"));
  EXPECT_EQ(run.machine.dos.current_directory(), run.dir.path());
  EXPECT_FALSE(run.machine.console.driver_loaded());
}

TEST_F(Exit, OnTheFailureRouteAfterOpenFrameTheSweepDrawsNothingAndTheRestRuns) {
  open_frame(run.viewer);
  const Display before = run.display();
  bool checked = false;
  run.on_wait = [&](WaitReason reason, std::int64_t) {
    if (reason == WaitReason::pause && !checked && run.rt.window_top() == 1) {
      checked = true;
      EXPECT_EQ(run.display().text(), before.text());
    }
  };
  ASSERT_TRUE(run.rt.begin_failure_routine());
  ASSERT_TRUE(run_exit());
  EXPECT_TRUE(checked);
  EXPECT_EQ(exit_commands(run), kExitCommands);
  EXPECT_FALSE(have_magazine() && fs::exists(run.dir.path() / "data"));
}

TEST_F(Exit, TheHoldLastsToTheNextWholeSecondAlsoAcrossMidnight) {
  struct Case {
    double start_reading;
    double seconds;
  };
  constexpr Case kCases[] = {{200.99, 0.01}, {200.0, 1.0}, {86399.5, 0.5}, {86399.99, 0.01}};
  for (const Case& c : kCases) {
    ViewerRun fresh(false);
    fs::create_directory(fresh.dir.path() / "data");
    fresh.machine.dos.set_current_directory(fresh.dir.path() / "data");
    fresh.viewer.state.lower_rule_row = 11;
    fresh.rt.set_text_window(7, 17);
    std::int64_t start_us = -1;
    std::int64_t end_us = -1;
    double first = c.start_reading;
    fresh.host.set_clock_source([&] {
      if (start_us < 0) start_us = fresh.host.now_us();
      const double reading =
          std::fmod(first + static_cast<double>(fresh.host.now_us() - start_us) / 1e6, 86400.0);
      if (end_us < 0 && std::floor(reading) != std::floor(first)) end_us = fresh.host.now_us();
      return reading;
    });
    std::size_t commands_at_end = 0;
    fresh.on_wait = [&](WaitReason, std::int64_t) {
      if (end_us < 0) commands_at_end = fresh.commands().size();
    };
    try {
      exit_sequence(fresh.viewer);
    } catch (const ProgramEnd&) {
    } catch (const StopRun&) {
    }
    SCOPED_TRACE("start reading " + std::to_string(c.start_reading));
    ASSERT_GE(end_us, 0);
    EXPECT_NEAR(static_cast<double>(end_us - start_us) / 1e6, c.seconds, 0.006);
    EXPECT_EQ(commands_at_end, 0u) << "a command line ran during the hold";
    EXPECT_EQ(exit_commands(fresh).front(), "mode co80");
  }
}

TEST_F(Exit, AFailureAfterTheSweepEndsWithTheReportAndSkipsTheRest) {
  // An interpreter that cannot be started makes the first command line fail.
  run.machine.dos.environment()["COMSPEC"] = "C:\\NOWHERE\\NONE.COM";
  ASSERT_FALSE(run.machine.dos.interpreter_startable());
  open_frame(run.viewer);
  close_frame(run.viewer);
  run.then_press(keys::kSpace);  // the report's key
  ASSERT_TRUE(run_exit());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(
      run.display().text().find(cp437_string_to_utf8(utf8_to_cp437(failure_text::kIllegalCall))),
      std::string::npos);
  for (const auto& line : run.commands()) EXPECT_NE(line, "kvx.com");
}

// Cut off between the copy of dk.exe and its del (a signal, taken up by
// the work's pace, ends the run): the removal on the way out takes the
// copy along, as it does the data directory.
TEST_F(Exit, ARunCutOffBetweenTheDkCopyAndItsDelLeavesNoCopy) {
  LUMO_NEED_MAGAZINE();
  bool cut = false;
  run.host.set_present_hook([&](const Display&, std::int64_t) {
    // Any frame after the copy arrived and before its del began.
    const auto& lines = run.commands();
    const bool del_began = std::find(lines.begin(), lines.end(), "del dk.exe >nul") != lines.end();
    if (!cut && !del_began && fs::exists(run.dir.path() / "dk.exe")) {
      cut = true;
      throw Interrupted{SIGTERM};
    }
  });
  EXPECT_THROW(run_exit(), Interrupted);
  ASSERT_TRUE(cut);
  EXPECT_TRUE(run.rt.data_directory().remove());  // as main() does on every way out
  EXPECT_FALSE(fs::exists(run.dir.path() / "dk.exe"));
  EXPECT_FALSE(fs::exists(run.dir.path() / "data"));
}

}  // namespace
}  // namespace lumo::test
