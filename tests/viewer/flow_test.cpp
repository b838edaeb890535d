// The whole viewer, start to exit, with scripted keys on a fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>

#include "platform/cp437.h"
#include "services/failure.h"
#include "tests/viewer/viewer_run.h"

namespace lumo::test {
namespace {

void press_times(ViewerRun& run, Key key, int times) {
  for (int i = 0; i < times; ++i) run.press(key);
}

// A clock that makes the calibration end after one pass (delay_factor 0,
// so no animation pauses) and then runs with the fake time.
void quick_calibration(ViewerRun& run) {
  auto readings = std::make_shared<int>(0);
  auto start_us = std::make_shared<std::int64_t>(0);
  run.host.set_clock_source([&run, readings, start_us] {
    const int n = (*readings)++;
    if (n == 0) {
      *start_us = run.host.now_us();
      return 100.5;
    }
    return 102.0 + static_cast<double>(run.host.now_us() - *start_us) / 1e6;
  });
}

// The row of the highlighted menu entry: the row with white on red.
int highlighted_row(const ViewerRun& run) {
  for (int r = 8; r <= 15; ++r) {
    for (int c = 1; c <= 80; ++c) {
      if (run.attr(r, c) == 0x4F) return r;
    }
  }
  return 0;
}

// Key waits, in order: font chooser, menu 1, ... Each helper queues the
// keys of one wait.
void font_chooser_enter(ViewerRun& run) { run.then_press(keys::kEnter); }
void menu1_to_extras(ViewerRun& run) {
  run.then([](ViewerRun& r) {
    press_times(r, keys::kDown, 5);  // row 13
    r.press(keys::kEnter);
  });
}
void extras_back_to_menu1_and_exit(ViewerRun& run) {
  run.then([](ViewerRun& r) {
    press_times(r, keys::kDown, 7);  // row 15
    r.press(keys::kEnter);
  });
  run.then([](ViewerRun& r) {
    press_times(r, keys::kDown, 7);  // row 15: exit
    r.press(keys::kEnter);
  });
}

TEST(Flow, AFullTourCopiesBloodviewAndLeavesNoDataDirectory) {
  LUMO_NEED_MAGAZINE();
  ViewerRun run;
  font_chooser_enter(run);
  menu1_to_extras(run);
  run.then([](ViewerRun& r) {
    EXPECT_EQ(highlighted_row(r), 8);
    r.press(keys::kEnter);  // the extraction screen
  });
  run.then([](ViewerRun& r) {
    EXPECT_NE(r.display().text().find("Press F1 to decrunch BLOODVIEW"), std::string::npos);
    r.press(keys::function(1));
  });
  run.then([](ViewerRun& r) {
    // Back in the extras menu, the extraction entry highlighted.
    EXPECT_EQ(highlighted_row(r), 8);
    EXPECT_EQ(r.display().text().find("Press F1 to decrunch"), std::string::npos);
    EXPECT_EQ(r.machine.keyboard.hot_key_state(1), HotKeyState::suspended);
    r.press(keys::kEnter);  // opens the screen again
  });
  run.then([](ViewerRun& r) {
    EXPECT_NE(r.display().text().find("Press F1 to decrunch BLOODVIEW"), std::string::npos);
    r.press(keys::kSpace);
  });
  extras_back_to_menu1_and_exit(run);
  ASSERT_FALSE(run.run_magview_script()) << "the program did not end";
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(fs::exists(run.dir.path() / "bv.exe"));
  EXPECT_TRUE(fs::exists(run.dir.path() / "bv.doc"));
  EXPECT_FALSE(fs::exists(run.dir.path() / "data"));
  EXPECT_FALSE(fs::exists(run.dir.path() / "dk.exe"));
  EXPECT_FALSE(fs::exists(run.dir.path() / "pv.exe"));
  EXPECT_EQ(std::count(run.commands().begin(), run.commands().end(), "copy bv.* .. >nul:"), 1);
  EXPECT_EQ(run.commands().back(), "kvx.com");
}

TEST(Flow, F1InAMenuBeforeTheFirstVisitDoesNothingThenOrLater) {
  LUMO_NEED_MAGAZINE();
  ViewerRun run;
  quick_calibration(run);
  font_chooser_enter(run);
  Display menu;
  run.then([&](ViewerRun& r) {
    menu = r.display();
    r.press(keys::function(1));
  });
  run.then([&](ViewerRun& r) {
    EXPECT_EQ(r.display().text(), menu.text());
    press_times(r, keys::kDown, 5);
    r.press(keys::kEnter);
  });
  run.then_press(keys::kEnter);  // the extraction screen
  run.then([](ViewerRun& r) {
    EXPECT_NE(r.display().text().find("your LuMo directory"), std::string::npos);
    r.press(keys::kSpace);
  });
  extras_back_to_menu1_and_exit(run);
  ASSERT_FALSE(run.run_magview_script());
  for (const auto& line : run.commands())
    EXPECT_EQ(line.find(" .. >nul:"), std::string::npos) << line;
  EXPECT_FALSE(fs::exists(run.dir.path() / "bv.exe"));
}

TEST(Flow, F1InAMenuAfterAVisitCopiesAtOnceOnTheNextVisit) {
  LUMO_NEED_MAGAZINE();
  ViewerRun run;
  quick_calibration(run);
  font_chooser_enter(run);
  menu1_to_extras(run);
  run.then_press(keys::kEnter);
  run.then_press(keys::kSpace);  // leave without copying
  Display menu;
  run.then([&](ViewerRun& r) {
    menu = r.display();
    r.press(keys::function(1));  // remembered, not acted on
  });
  std::size_t commands_before_visit = 0;
  run.then([&](ViewerRun& r) {
    EXPECT_EQ(r.display().text(), menu.text());
    EXPECT_TRUE(r.machine.keyboard.remembered(1));
    commands_before_visit = r.commands().size();
    r.press(keys::kEnter);  // the next visit
  });
  run.then([&](ViewerRun& r) {
    // The copy ran and the menu is back without a wait for Space.
    const std::vector<std::string> visit(
        r.commands().begin() + static_cast<std::ptrdiff_t>(commands_before_visit),
        r.commands().end());
    EXPECT_NE(std::find(visit.begin(), visit.end(), "copy bv.* .. >nul:"), visit.end());
    EXPECT_EQ(highlighted_row(r), 8);
    throw StopRun{};
  });
  EXPECT_TRUE(run.run_magview_script());
  EXPECT_TRUE(fs::exists(run.dir.path() / "bv.exe"));
}

TEST(Flow, F3CopiesThePlayerAndItsRunTime) {
  LUMO_NEED_MAGAZINE();
  ViewerRun run;
  quick_calibration(run);
  font_chooser_enter(run);
  menu1_to_extras(run);
  run.then_press(keys::kEnter);
  run.then_press(keys::function(3));
  run.then([](ViewerRun&) { throw StopRun{}; });
  EXPECT_TRUE(run.run_magview_script());
  EXPECT_TRUE(fs::exists(run.dir.path() / "cp.EXE"));
  EXPECT_TRUE(fs::exists(run.dir.path() / "dos4gw.exe"));
  const auto& log = run.commands();
  const auto first = std::find(log.begin(), log.end(), "copy cp*.* .. >nul:");
  ASSERT_NE(first, log.end());
  ASSERT_NE(first + 1, log.end());
  EXPECT_EQ(*(first + 1), "copy dos4gw.exe .. >nul:");
}

TEST(Flow, WithoutTheArchiveTheFailureRouteEndsCleanly) {
  LUMO_NEED_MAGAZINE();
  ViewerRun run;
  fs::remove(run.dir.path() / "data.dat");
  run.then([](ViewerRun& r) {
    EXPECT_EQ(r.row(1, 33, 49), "THE LUMO MAGAZINE");
    r.press(keys::kEnter);
  });
  ASSERT_FALSE(run.run_magview_script());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_FALSE(fs::exists(run.dir.path() / "data"));
  EXPECT_EQ(run.commands().back(), "kvx.com");
  EXPECT_EQ(run.machine.dos.current_directory(), run.dir.path());
}

// Before the failure route is set, a failing start-up line gets the failure
// report, and the key after it ends the program.
TEST(Flow, AFailingStartUpEndsWithTheFailureReport) {
  ViewerRun run;
  run.machine.dos.environment()["COMSPEC"] = "C:\\NOWHERE\\NONE.COM";
  int report_waits = 0;
  run.then([&](ViewerRun& r) {
    ++report_waits;
    EXPECT_NE(r.display().text().find(cp437_string_to_utf8(utf8_to_cp437(failure_text::kPressAnyKey))),
              std::string::npos);
    r.press(keys::kSpace);
  });
  ASSERT_FALSE(run.run_magview_script());
  EXPECT_EQ(report_waits, 1);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.display().text().find(cp437_string_to_utf8(utf8_to_cp437(failure_text::kIllegalCall))),
            std::string::npos);
  EXPECT_TRUE(run.commands().empty()) << "the line that could not start is not run";
}

TEST(Flow, AMissingArticleLeadsThroughTheWholeExit) {
  LUMO_NEED_MAGAZINE();
  ViewerRun run;
  quick_calibration(run);
  font_chooser_enter(run);
  run.then([](ViewerRun& r) {
    fs::remove(r.dir.path() / "data" / "I.dat");
    r.press(keys::kEnter);  // row 8, the first article
  });
  ASSERT_FALSE(run.run_magview_script());
  EXPECT_EQ(run.exit_code, 0);
  const auto& log = run.commands();
  const auto exit_start = std::find(log.begin(), log.end(), "mode co80");
  ASSERT_NE(exit_start, log.end());
  EXPECT_EQ(std::vector<std::string>(exit_start, log.end()),
            (std::vector<std::string>{"mode co80", "type end.ans", "ansi.com /U ", "cd ..",
                                      "copy .\\data\\dk.exe >nul ",
                                      "dk data >nul:", "del dk.exe >nul", "kvx.com"}));
  EXPECT_FALSE(fs::exists(run.dir.path() / "data"));
  EXPECT_FALSE(run.machine.console.driver_loaded());
}

TEST(Flow, AReadersDataDirectoryIsLeftAsItWas) {
  ViewerRun run;
  fs::create_directories(run.dir.path() / "DATA");
  std::ofstream(run.dir.path() / "DATA" / "diary.txt") << "private";
  const auto before = snapshot(run.dir.path());
  ASSERT_FALSE(run.run_magview_script());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(snapshot(run.dir.path()), before);
  EXPECT_TRUE(run.commands().empty());
}

// Menu 1, an article, back to menu 1, thousands of times: every key wait
// of the same screen is reached at the same depth of the stack.
TEST(Flow, TheStackStaysFlatOverThousandsOfHandOvers) {
  LUMO_NEED_MAGAZINE();
  ViewerRun run;
  quick_calibration(run);
  constexpr int kRounds = 3000;  // 6,000 hand-overs between menu and article
  std::set<std::uintptr_t> depths;
  std::uintptr_t lowest = UINTPTR_MAX;
  std::uintptr_t highest = 0;
  font_chooser_enter(run);
  for (int round = 0; round < 2 * kRounds; ++round) {
    run.then([&](ViewerRun& r) {
      // The frame's address, not a local's: AddressSanitizer may keep locals
      // off the stack (to catch their use after return).
      const auto depth = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
      depths.insert(depth);
      lowest = std::min(lowest, depth);
      highest = std::max(highest, depth);
      r.press(keys::kEnter);  // in menu 1: the first article; in the pager: back
    });
  }
  int menu_waits = 0;
  run.then([&](ViewerRun& r) {
    menu_waits = highlighted_row(r);
    throw StopRun{};
  });
  EXPECT_TRUE(run.run_magview_script());
  EXPECT_EQ(menu_waits, 8) << "the script did not end in menu 1";
  EXPECT_LE(depths.size(), 4u);
  EXPECT_LT(highest - lowest, 16u * 1024u);
}

}  // namespace
}  // namespace lumo::test
