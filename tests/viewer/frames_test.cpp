// The frame animations and the marker sweep, against whole screens.
#include <gtest/gtest.h>

#include "tests/viewer/viewer_run.h"
#include "viewer/pacing.h"

namespace lumo::test {
namespace {

// A screen full of letters in 2 on 4, so every cell a routine writes shows.
void fill_screen(ViewerRun& run) {
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      // Neighbouring cells get different letters, row 1 starting with 'c' and 'd', so a cell moved
      // by one column or row shows as well as an overwritten one.
      run.machine.display.put(r, c, static_cast<std::uint8_t>('a' + (r + c) % 26), 0x42);
    }
  }
}

class Frames : public ::testing::Test {
 protected:
  Frames() {
    fill_screen(run);
    // The rules are drawn on the current background; setting it to 0 makes the expected attributes
    // plain 0x07 and 0x08.
    run.rt.set_colour(std::nullopt, 0);
  }
  ViewerRun run{false};
};

TEST_F(Frames, OpenFrameDrawsBothRulesAndBlanksTheTextArea) {
  open_frame(run.viewer);
  expect_screen(run.display(), "open_frame");
  EXPECT_EQ(run.row(6, 1, 31), "■─ ── ─ ───────────────────────");
  EXPECT_EQ(run.row(6, 32, 50), "─── ── ─ ─ ─ ── ───");
  EXPECT_EQ(run.row(6, 51, 79), "───────────────────── ─ ── ─■");
  EXPECT_EQ(run.row(18, 1, 79), run.row(6, 1, 79));
  // Upper rule 8, 7, 8; lower rule 7, 8, 7; the background the one current.
  EXPECT_EQ(run.attr(6, 1), 0x08);
  EXPECT_EQ(run.attr(6, 40), 0x07);
  EXPECT_EQ(run.attr(6, 79), 0x08);
  EXPECT_EQ(run.attr(18, 1), 0x07);
  EXPECT_EQ(run.attr(18, 40), 0x08);
  EXPECT_EQ(run.attr(18, 79), 0x07);
  for (int r = 7; r <= 17; ++r) EXPECT_EQ(run.row(r, 1, 79), std::string(79, ' ')) << "row " << r;
  EXPECT_EQ(run.rt.window_top(), 7);
  EXPECT_EQ(run.rt.window_bottom(), 17);
  EXPECT_EQ(run.rt.cursor_row(), 7);
  EXPECT_EQ(run.rt.cursor_column(), 1);
  EXPECT_EQ(run.rt.colour_foreground(), 7);
  // Both values lie one step beyond the last row drawn: the rules stand on rows 6 and 18, the
  // state says 5 and 19.
  EXPECT_EQ(run.viewer.state.upper_rule_row, 5);
  EXPECT_EQ(run.viewer.state.lower_rule_row, 19);
}

TEST_F(Frames, CloseFrameLeavesOneRuleInTheLowerRulesColours) {
  open_frame(run.viewer);
  close_frame(run.viewer);
  expect_screen(run.display(), "close_frame");
  // 7 and then 8 is the lower rule's pattern; the upper rule would give 8 and then 7.
  EXPECT_EQ(run.attr(12, 1), 0x07);
  EXPECT_EQ(run.attr(12, 40), 0x08);
  for (int r : {6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18}) {
    EXPECT_EQ(run.row(r, 1, 79), std::string(79, ' ')) << "row " << r;
  }
  // The rules meet on row 12, and again each value is one step past it, in the direction its rule
  // was moving.
  EXPECT_EQ(run.viewer.state.upper_rule_row, 13);
  EXPECT_EQ(run.viewer.state.lower_rule_row, 11);
}

TEST_F(Frames, NoRoutineTouchesColumnEightyOrTheRowsOutsideSixToEighteen) {
  // A copy, because the routines go on changing the display itself.
  const Display before = run.display();
  open_frame(run.viewer);
  close_frame(run.viewer);
  open_frame(run.viewer);
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(run.display().at(r, 80), before.at(r, 80)) << "row " << r;
    if (r < 6 || r > 18) {
      EXPECT_EQ(run.row(r), before.row_text(r)) << "row " << r;
    }
  }
}

TEST_F(Frames, SweepAfterCloseFrameErasesTheRuleOnRowTwelveOnly) {
  open_frame(run.viewer);
  close_frame(run.viewer);
  const Display before = run.display();
  sweep_markers(run.viewer);
  expect_screen(run.display(), "sweep_markers");
  EXPECT_EQ(run.row(12, 1, 79), std::string(79, ' '));
  for (int r = 1; r <= 25; ++r) {
    if (r != 12) {
      EXPECT_EQ(run.row(r), before.row_text(r)) << "row " << r;
    }
  }
}

TEST_F(Frames, SweepMovesTheBlocksInwardsOneColumnAStep) {
  open_frame(run.viewer);
  close_frame(run.viewer);
  // With a factor of 0 there would be no pauses, and the callback below would never see the row.
  run.viewer.state.delay_factor = 1;
  // Look at the row at each pause: after step k the blocks stand at
  // columns k + 1 and 79 - k.
  int step = 0;
  run.on_wait = [&](WaitReason reason, std::int64_t) {
    // Step 1 finds the blocks at columns 2 and 78; at step 39 both stand at column 40, since 39 +
    // 1 = 79 - 39. Later pauses are not looked at.
    if (reason != WaitReason::pause || step >= 39) return;
    ++step;
    const Display& d = run.display();
    EXPECT_EQ(d.at(12, step + 1).ch, 254) << "step " << step;
    EXPECT_EQ(d.at(12, 79 - step).ch, 254) << "step " << step;
    EXPECT_EQ(d.at(12, step).ch, ' ') << "step " << step;
    EXPECT_EQ(d.at(12, 80 - step).ch, ' ') << "step " << step;
  };
  sweep_markers(run.viewer);
  // Proves that the callback ran for every step; its expectations would otherwise pass by not
  // being reached.
  EXPECT_EQ(step, 39);
}

TEST_F(Frames, SweepAfterOpenFrameFailsAtItsFirstCursorMoveAndDrawsNothing) {
  open_frame(run.viewer);
  const Display before = run.display();
  // open_frame leaves the rule rows at 5 and 19, outside its text window of rows 7 to 17, so the
  // cursor move is refused.
  EXPECT_THROW(sweep_markers(run.viewer), Failure);
  EXPECT_EQ(run.display().dump(), before.dump());
}

TEST_F(Frames, PausesScaleWithTheDelayFactor) {
  struct Case {
    void (*routine)(Viewer&);
    // Pause steps for one run at factor 1. At factor 3 open_frame takes 3 * 420 = 1260 steps of
    // kPauseStepUs, at factor 0 no time.
    std::int64_t steps_per_factor;
  };
  const Case kCases[] = {{open_frame, 420}, {close_frame, 360}};
  for (const Case& c : kCases) {
    for (const float factor : {0.0f, 1.0f, 3.0f}) {
      run.viewer.state.delay_factor = factor;
      const std::int64_t before_us = run.host.now_us();
      c.routine(run.viewer);
      EXPECT_EQ(run.host.now_us() - before_us,
                static_cast<std::int64_t>(factor) * c.steps_per_factor * kPauseStepUs);
    }
  }
  // The sweep fails while a frame is open, so one is closed first, before the clock is read, to
  // keep its pauses out of the measurement.
  close_frame(run.viewer);
  run.viewer.state.delay_factor = 2;
  const std::int64_t before_us = run.host.now_us();
  sweep_markers(run.viewer);
  EXPECT_EQ(run.host.now_us() - before_us, 2 * 585 * kPauseStepUs);
}

TEST_F(Frames, SweepBeforeAnyFrameRunsAlongRowOne) {
  // Row 1 has to lie inside the text window, or the sweep's cursor move would fail as it does
  // after open_frame.
  run.rt.set_text_window(1, 25);
  sweep_markers(run.viewer);
  EXPECT_EQ(run.row(1, 1, 79), std::string(79, ' '));
  EXPECT_NE(run.row(2, 1, 79), std::string(79, ' '));
}

}  // namespace
}  // namespace lumo::test
