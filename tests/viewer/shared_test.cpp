// print_centred and busy_pause, the routines every screen shares.
#include <gtest/gtest.h>

#include "tests/viewer/viewer_run.h"
#include "viewer/pacing.h"

namespace lumo::test {
namespace {

TEST(PrintCentred, StartsAtTheColumnNearestThirtyEightLessAThirdOfTheLength) {
  struct Case {
    int length;
    int column;
  };
  // 38 - length / 3, rounded to the nearest column.
  constexpr Case kCases[] = {{0, 38},  {7, 36},  {8, 35},  {9, 35}, {10, 35},
                             {14, 33}, {39, 25}, {41, 24}, {112, 1}};
  for (const Case& c : kCases) {
    ViewerRun run(false);
    run.rt.set_text_window(1, 25);
    const std::string text(static_cast<std::size_t>(c.length), 'x');
    print_centred(run.viewer, 7, text);
    SCOPED_TRACE("length " + std::to_string(c.length));
    EXPECT_EQ(run.display().at(7, c.column).ch, c.length > 0 ? 'x' : ' ');
    if (c.column > 1) {
      EXPECT_EQ(run.display().at(7, c.column - 1).ch, ' ');
    }
    if (c.length == 0) {
      EXPECT_EQ(run.rt.cursor_row(), 7);
      EXPECT_EQ(run.rt.cursor_column(), 38);
    }
  }
}

TEST(PrintCentred, LeavesTheCursorBehindTheTextWithoutALineEnd) {
  ViewerRun run(false);
  run.rt.set_text_window(1, 25);
  print_centred(run.viewer, 7, " MEDIEVAL ");
  EXPECT_EQ(run.row(7, 35, 44), " MEDIEVAL ");
  EXPECT_EQ(run.rt.cursor_row(), 7);
  EXPECT_EQ(run.rt.cursor_column(), 45);
}

TEST(PrintCentred, FailsForTextsOverOneHundredTwelveAndRowsOutsideTheWindow) {
  ViewerRun run(false);
  run.rt.set_text_window(7, 17);
  EXPECT_THROW(print_centred(run.viewer, 7, std::string(113, 'x')), Failure);
  EXPECT_THROW(print_centred(run.viewer, 20, "x"), Failure);
  EXPECT_NO_THROW(print_centred(run.viewer, 25, "x"));
}

// The fake clock moves only while the program sleeps, so the time a pause
// takes counts its steps.
TEST(BusyPause, TakesOneStepSliceForEveryWholeCountAndNothingBelowOne) {
  struct Case {
    float count;
    std::int64_t steps;
  };
  constexpr Case kCases[] = {{0, 0},   {0.5f, 0},   {-3, 0},     {1, 1},
                             {60, 60}, {60.7f, 60}, {6000, 6000}};
  for (const Case& c : kCases) {
    ViewerRun run(false);
    const std::int64_t before_us = run.host.now_us();
    busy_pause(run.viewer, c.count);
    EXPECT_EQ(run.host.now_us() - before_us, c.steps * kPauseStepUs) << "count " << c.count;
  }
}

TEST(BusyPause, HandsOverToAnEnabledHotKeyPressedDuringThePause) {
  ViewerRun run(false);
  run.rt.trap_hot_key(2, [] {});
  run.rt.enable_hot_key(2);
  const std::int64_t start_us = run.host.now_us();
  std::int64_t pressed_at_us = -1;
  int pause_waits = 0;
  run.on_wait = [&](WaitReason reason, std::int64_t) {
    if (reason != WaitReason::pause) return;
    ++pause_waits;
    if (pressed_at_us < 0) {
      run.host.advance_us(20'000);  // 20 ms into the pause the key goes down
      pressed_at_us = run.host.now_us();
      run.press(keys::function(2));
    }
  };
  try {
    busy_pause(run.viewer, 6000);  // 120 ms
    FAIL() << "the pause ran to its end";
  } catch (const HotKeyHandover& handover) {
    EXPECT_EQ(handover.key, 2);
  }
  // The key wakes the pause, and it is handed over at the step due then,
  // long before the pause would have ended.
  EXPECT_LT(run.host.now_us() - pressed_at_us, kPauseStepUs);
  EXPECT_GT(pressed_at_us - start_us, 0);
  EXPECT_EQ(pause_waits, 1) << "the pause slept once, to its end or a key";
}

TEST(WholeSecondOfDay, WrapsAtMidnight) {
  EXPECT_EQ(whole_second_of_day(100.95), 100);
  EXPECT_EQ(whole_second_of_day(86399.99), 86399);
  EXPECT_EQ(whole_second_of_day(86400.0 + 1.5), 1);
  EXPECT_EQ(whole_second_of_day(0.0), 0);
}

}  // namespace
}  // namespace lumo::test
