// The extraction screen and its hot keys, screen by screen: the loop's part
// (a hand-over becomes the key's handler) is done here by hand.
#include <gtest/gtest.h>

#include "tests/viewer/viewer_run.h"

namespace lumo::test {
namespace {

// The text is compared from column 1 for its own length, so the leading spaces that centre a line
// and the trailing ones both count. Rows 10 and 14 are gaps and have no entry.
struct TextRow {
  int row;
  const char* text;
};
constexpr TextRow kText[] = {
    {8, "           I hate it when I see a very C00l viewer in a magazine "},
    {9, "                  and it is not possible to get it from them - so :"},
    {11, "                      Press F1 to decrunch BLOODVIEW   to "},
    {12, "                      Press F2 to decrunch PV.EXE      to "},
    {13, "                      Press F3 to decrunch CubicPLAYer to "},
    {15, "               your LuMo directory ! Or press SPACE for return "},
};

// What a screen function led to: the next screen or a hand-over.
struct Outcome {
  bool handed_over = false;
  int key = 0;
  // Means something only when handed_over is false; after a hand-over the screen function never
  // returned and this keeps its default.
  ScreenId next = ScreenId::exit_sequence;
};

// A hand-over leaves the screen function as an exception, so its frames are gone before the key's
// handler is called. Any other exception passes through and fails the test.
template <class F>
Outcome run_screen(F&& screen) {
  Outcome outcome;
  try {
    outcome.next = screen();
  } catch (const HotKeyHandover& handover) {
    outcome.handed_over = true;
    outcome.key = handover.key;
  }
  return outcome;
}

// The extras menu as the flow leaves it before the screen opens: the issue
// unpacked, the keys bound, the menu's frame closed, the cursor on row 7.
void prepare_extras(ViewerRun& run) {
  if (have_magazine()) {
    show_title(run.viewer);
  } else {
    // Without the issue an empty data directory stands in, so that the `..` in the copy lines
    // still means the run's own directory.
    fs::create_directory(run.dir.path() / "data");
    run.machine.dos.set_current_directory(run.dir.path() / "data");
  }
  for (int key = 1; key <= 3; ++key) {
    // key is captured by value because the loop variable is gone by the time a handler could run;
    // run is captured by reference and has to outlive the binding.
    run.rt.trap_hot_key(key, [&run, key] { copy_viewer(run.viewer, key); });
  }
  run.rt.set_colour(7, 0);
  run.viewer.state.submenu = 13;
  close_frame(run.viewer);
  run.rt.set_cursor(7);
}

std::vector<std::string> copy_lines(const ViewerRun& run) {
  std::vector<std::string> lines;
  for (const auto& line : run.commands()) {
    // rfind with position 0 tests for a prefix. The target " .. " separates the F-key copies from
    // other copy lines: "copy bv.* .. >nul:" is kept, "copy .\\data\\dk.exe >nul " is not.
    if (line.rfind("copy ", 0) == 0 && line.find(" .. ") != std::string::npos)
      lines.push_back(line);
  }
  return lines;
}

class Extraction : public ::testing::Test {
 protected:
  void SetUp() override { prepare_extras(run); }

  Outcome show() {
    return run_screen([&] { return show_extraction(run.viewer); });
  }
  Outcome copy(int key) {
    return run_screen([&] { return copy_viewer(run.viewer, key); });
  }
  // The state close_extraction leaves the keys in, after a visit.
  void after_a_visit() {
    // Suspended differs from off: a press of a suspended key is remembered for the next enabling,
    // while a press of a key that is still off goes into the queue like any other.
    for (int key = 1; key <= 3; ++key) run.rt.suspend_hot_key(key);
  }
  bool text_drawn() const {
    for (const TextRow& t : kText) {
      // The range starts at column 1, so the length of the text is also its last column.
      if (run.row(t.row, 1, static_cast<int>(std::string(t.text).size())) != t.text) return false;
    }
    return true;
  }
  std::vector<std::string> copy_lines() const { return lumo::test::copy_lines(run); }

  ViewerRun run;
};

TEST_F(Extraction, DrawsItsSixRowsInLightCyanAndLeavesOnSpaceOnly) {
  // These six keys go in at the first wait. The step after them runs at the next wait, which comes
  // only if none of the six ended the screen.
  run.then([](ViewerRun& r) {
    for (const Key key : {keys::kEnter, keys::kEscape, keys::printable('x'), keys::kUp,
                          keys::function(5), keys::printable('q')}) {
      r.press(key);
    }
  });
  // The expectations sit in a callback; without this flag a screen that returned too early would
  // skip them and still pass.
  bool checked = false;
  run.then([&](ViewerRun& r) {
    checked = true;
    EXPECT_TRUE(text_drawn());
    for (const TextRow& t : kText) EXPECT_EQ(r.attr(t.row, 1), 0x0B) << "row " << t.row;
    EXPECT_EQ(r.row(10, 1, 79), std::string(79, ' '));
    EXPECT_EQ(r.row(14, 1, 79), std::string(79, ' '));
    // The cursor is parked below the last text row, which is where a handler's message appears
    // when its key is pressed during the wait.
    EXPECT_EQ(r.rt.cursor_row(), 16);
    EXPECT_EQ(r.rt.cursor_column(), 1);
    for (int key = 1; key <= 3; ++key) {
      EXPECT_EQ(r.machine.keyboard.hot_key_state(key), HotKeyState::enabled) << "F" << key;
    }
    r.press(keys::kSpace);
  });
  const Outcome outcome = show();
  EXPECT_TRUE(checked);
  EXPECT_FALSE(outcome.handed_over);
  EXPECT_EQ(outcome.next, ScreenId::close_extraction);
  EXPECT_TRUE(copy_lines().empty());
}

// Each case builds its own ViewerRun, so the command log and the screen hold nothing from the key
// before.
TEST(ExtractionKeys, EachKeyPrintsItsMessageAndRunsItsCopyLines) {
  struct Case {
    int key;
    const char* message;
    std::vector<std::string> lines;
    std::vector<std::string> copied;
  };
  const Case kCases[] = {
      {1, "DECRUNCING BLOODVIEW ", {"copy bv.* .. >nul:"}, {"bv.exe"}},
      {2, "DECRUNCING Pictureview ", {"copy pv.* .. >nul:"}, {"pv.exe"}},
      {3,
       "DECRUNCING Cubic Player ",
       {"copy cp*.* .. >nul:", "copy dos4gw.exe .. >nul:"},
       {"cp.EXE", "dos4gw.exe"}},
  };
  for (const Case& c : kCases) {
    ViewerRun run;
    prepare_extras(run);
    run.then([&](ViewerRun& r) { r.press(keys::function(c.key)); });
    const Outcome shown = run_screen([&] { return show_extraction(run.viewer); });
    SCOPED_TRACE("F" + std::to_string(c.key));
    ASSERT_TRUE(shown.handed_over);
    EXPECT_EQ(shown.key, c.key);
    const Outcome copied = run_screen([&] { return copy_viewer(run.viewer, c.key); });
    EXPECT_FALSE(copied.handed_over);
    EXPECT_EQ(copied.next, ScreenId::close_extraction);
    // Pressed while the screen waits for Space: row 16, column 1, light cyan.
    EXPECT_EQ(run.row(16, 1, static_cast<int>(std::string(c.message).size())), c.message);
    EXPECT_EQ(run.attr(16, 1), 0x0B);
    // Comparing the whole list also fixes the order for F3, the player before its run time, and
    // rules out extra copies.
    EXPECT_EQ(copy_lines(run), c.lines);
    if (have_magazine()) {
      for (const auto& name : c.copied) EXPECT_TRUE(fs::exists(run.dir.path() / name)) << name;
    }
  }
}

TEST_F(Extraction, ARememberedF1StartsTheCopyBeforeAnyTextIsDrawn) {
  after_a_visit();
  run.press(keys::function(1));  // in the menu: taken and remembered
  EXPECT_TRUE(run.machine.keyboard.remembered(1));
  // Enabling F1 delivers the remembered press at once, so show_extraction is left before it
  // reaches F2 or the drawing.
  const Outcome shown = show();
  ASSERT_TRUE(shown.handed_over);
  EXPECT_EQ(shown.key, 1);
  EXPECT_FALSE(text_drawn());
  EXPECT_EQ(run.machine.keyboard.hot_key_state(2), HotKeyState::suspended);  // not enabled yet
  copy(1);
  // Where open_frame left the cursor, in the grey it left.
  EXPECT_EQ(run.row(7, 1, 21), "DECRUNCING BLOODVIEW ");
  EXPECT_EQ(run.attr(7, 1), 0x07);
  EXPECT_EQ(copy_lines(), std::vector<std::string>{"copy bv.* .. >nul:"});
}

TEST_F(Extraction, RememberedPressesAreDeliveredVisitByVisitInTheOrderF1F2F3) {
  after_a_visit();
  // Pressed in the order F3, F2, F1, to show that delivery follows the order of enabling and not
  // the order of the presses.
  for (int key = 3; key >= 1; --key) run.press(keys::function(key));
  // Visit 1 delivers F1 and leaves F2 and F3 remembered, visit 2 delivers F2 and leaves F3, and
  // visit 3 delivers F3.
  for (int expected = 1; expected <= 3; ++expected) {
    const Outcome shown = show();
    ASSERT_TRUE(shown.handed_over) << "visit " << expected;
    EXPECT_EQ(shown.key, expected);
    // The keys not yet enabled on this visit keep their presses.
    for (int later = expected + 1; later <= 3; ++later) {
      EXPECT_TRUE(run.machine.keyboard.remembered(later)) << "F" << later;
      EXPECT_EQ(run.machine.keyboard.hot_key_state(later), HotKeyState::suspended);
    }
    copy(expected);
    // Closing suspends the keys again, so the next visit starts enabling from F1 and gets as far
    // as the next remembered press.
    EXPECT_EQ(close_extraction(run.viewer), ScreenId::menu2_setup);
    run.rt.set_cursor(7);
  }
  // No press is left for the fourth visit, so it draws its text and needs Space to end.
  run.then_press(keys::kSpace);
  const Outcome last = show();
  EXPECT_FALSE(last.handed_over);
  EXPECT_TRUE(text_drawn());
}

TEST_F(Extraction, ARememberedF3StartsItsHandlerBetweenTheEnablingAndTheDrawing) {
  after_a_visit();
  run.press(keys::function(3));
  const Outcome shown = show();
  ASSERT_TRUE(shown.handed_over);
  EXPECT_EQ(shown.key, 3);
  // F3 is enabled last, so by the time its press is delivered the other two are already on, unlike
  // after a remembered F1.
  EXPECT_EQ(run.machine.keyboard.hot_key_state(1), HotKeyState::enabled);
  EXPECT_EQ(run.machine.keyboard.hot_key_state(2), HotKeyState::enabled);
  EXPECT_FALSE(text_drawn());
  copy(3);
  EXPECT_EQ(run.row(7, 1, 24), "DECRUNCING Cubic Player ");
  // The rest of the screen is never drawn.
  EXPECT_EQ(run.row(8, 1, 79), std::string(79, ' '));
}

TEST_F(Extraction, AnotherEnabledKeysHandlerStartsInsideAHandler) {
  run.then([](ViewerRun& r) {
    // Both presses arrive in the same wait. The first one leaves the screen, and the second is
    // still pending when F1's handler starts.
    r.press(keys::function(1));
    r.press(keys::function(2));
  });
  const Outcome shown = show();
  ASSERT_TRUE(shown.handed_over);
  EXPECT_EQ(shown.key, 1);
  // F1's handler is suspended while it runs; F2, still enabled, takes over
  // at its first step, so BLOODVIEW is never copied.
  const Outcome inside = copy(1);
  ASSERT_TRUE(inside.handed_over);
  EXPECT_EQ(inside.key, 2);
  copy(2);
  EXPECT_EQ(copy_lines(), std::vector<std::string>{"copy pv.* .. >nul:"});
  EXPECT_EQ(run.row(16, 1, 23), "DECRUNCING Pictureview ");
}

TEST_F(Extraction, F1BeforeTheFirstVisitIsAnOrdinaryKeyAndIsDropped) {
  run.press(keys::function(1));  // the keys are off: it is queued like any key
  EXPECT_FALSE(run.machine.keyboard.remembered(1));
  run.then_press(keys::kSpace);
  const Outcome first = show();
  EXPECT_FALSE(first.handed_over);
  EXPECT_TRUE(text_drawn());
  close_extraction(run.viewer);
  run.rt.set_cursor(7);
  // A second visit shows that the early F1 was used up as an ordinary key and does not surface
  // once the keys have been enabled and suspended.
  run.then_press(keys::kSpace);
  const Outcome second = show();
  EXPECT_FALSE(second.handed_over);
  EXPECT_TRUE(copy_lines().empty());
}

TEST_F(Extraction, CloseExtractionSuspendsTheKeysAndReopensTheFrame) {
  run.then_press(keys::kSpace);
  // The outcome is ignored; the visit is here to leave the keys enabled and the text drawn for
  // close_extraction to undo.
  show();
  EXPECT_EQ(close_extraction(run.viewer), ScreenId::menu2_setup);
  for (int key = 1; key <= 3; ++key) {
    EXPECT_EQ(run.machine.keyboard.hot_key_state(key), HotKeyState::suspended) << "F" << key;
  }
  for (int r = 7; r <= 17; ++r) EXPECT_EQ(run.row(r, 1, 79), std::string(79, ' ')) << "row " << r;
  EXPECT_EQ(run.rt.colour_foreground(), 7);
  EXPECT_EQ(run.rt.window_top(), 7);
  EXPECT_EQ(run.rt.window_bottom(), 17);
}

}  // namespace
}  // namespace lumo::test
