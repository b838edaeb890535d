// The intro's calibration against a scripted clock.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/viewer/viewer_run.h"
#include "viewer/pacing.h"

namespace lumo::test {
namespace {

// Readings of a clock that starts at `first` when first read and then runs
// with the fake monotonic time, wrapping at midnight as the DOS clock does.
struct RunningClock {
  explicit RunningClock(HeadlessHost& h, double first) : host(h), first_reading(first) {}
  double operator()() {
    if (start_us < 0) start_us = host.now_us();
    last_us = host.now_us();
    return std::fmod(first_reading + static_cast<double>(last_us - start_us) / 1e6, 86400.0);
  }
  double seconds_counted() const { return static_cast<double>(last_us - start_us) / 1e6; }
  HeadlessHost& host;
  double first_reading;
  std::int64_t start_us = -1;
  std::int64_t last_us = 0;
};

TEST(Intro, RunsItsCommandLinesInOrderAndRoutesFailuresFromThenOn) {
  ViewerRun run(false);
  EXPECT_FALSE(run.rt.failure_routine());
  EXPECT_EQ(play_intro(run.viewer), ScreenId::enter_menu1);
  EXPECT_TRUE(run.rt.failure_routine());
  EXPECT_EQ(run.commands(), (std::vector<std::string>{"ansi.com /q", "type start1.ans",
                                                      "type start1.cls", "type backg.ans"}));
  EXPECT_EQ(run.rt.colour_background(), 0);
}

TEST(Intro, CalibrationCountsUntilTheWholeSecondHasGoneUpByTwo) {
  struct Case {
    double start_reading;
    double seconds;  // from the start reading to the end of the count
  };
  constexpr Case kCases[] = {
      {100.95, 1.05},
      {100.0, 2.0},
      {86399.5, 1.5},  // the target, second 1 of the next day, is still met
      {86398.0, 2.0},
  };
  for (const Case& c : kCases) {
    ViewerRun run(false);
    RunningClock clock(run.host, c.start_reading);
    run.host.set_clock_source(std::ref(clock));
    play_intro(run.viewer);
    SCOPED_TRACE("start reading " + std::to_string(c.start_reading));
    // The batch that sees the target ends the count.
    EXPECT_GE(clock.seconds_counted(), c.seconds - 1e-6);
    EXPECT_LE(clock.seconds_counted(), c.seconds + kPacingBatchUs / 1e6 + 1e-6);
    const double passes = c.seconds * 1e6 / kCalibrationPassUs;
    EXPECT_NEAR(run.viewer.state.delay_factor, std::floor((passes + 1) / 280), 1.0);
  }
}

// A clock scripted reading by reading: the start, then `passes - 1`
// readings in the same second as the start's next one, then the target.
TEST(Intro, DelayFactorIsTheWholePartOfTheCountOverTwoHundredEighty) {
  struct Case {
    int passes;
    float delay_factor;
  };
  constexpr Case kCases[] = {{1, 0}, {278, 0}, {279, 1}, {559, 2}, {27999, 100}};
  for (const Case& c : kCases) {
    ViewerRun run(false);
    int readings = 0;
    run.host.set_clock_source([&] {
      const int n = readings++;
      if (n == 0) return 100.5;
      return n < c.passes ? 101.0 : 102.0;
    });
    play_intro(run.viewer);
    EXPECT_EQ(readings, c.passes + 1) << c.passes << " passes";
    EXPECT_EQ(run.viewer.state.delay_factor, c.delay_factor) << c.passes << " passes";
  }
}

TEST(Intro, ReadingsThatPassTheTargetWithoutShowingItDoNotEndTheCount) {
  ViewerRun run(false);
  int readings = 0;
  // 100.5, then 103 (past the target 102) a few times, then 102 after all.
  run.host.set_clock_source([&] {
    const int n = readings++;
    if (n == 0) return 100.5;
    return n < 10 ? 103.0 : 102.0;
  });
  play_intro(run.viewer);
  EXPECT_EQ(readings, 11);
}

}  // namespace
}  // namespace lumo::test
