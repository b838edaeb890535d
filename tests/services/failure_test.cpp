// The failure messages, the failure route and the failure report.
#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"
#include "tests/harness/screen.h"
#include "tests/harness/session.h"
#include "tests/services/failure_helpers.h"

namespace lumo {
namespace {

using test::Ending;
using test::FailureMode;

TEST(Failures, EveryMessage) {
  struct Case {
    const char* what;
    std::function<void(Runtime&)> call;
    const char* message;
    // With nullptr the place is not compared; the overlong command line uses this.
    const char* place;
  };
  const Case kCases[] = {
      {"bad argument", [](Runtime& rt) { rt.set_cursor(26, 1); }, failure_text::kIllegalCall,
       "set_cursor 26, 1"},
      {"file missing", [](Runtime& rt) { rt.open_input("mag1.dat", 1); },
       failure_text::kFileNotFound, "open_input mag1.dat #1"},
      {"directory missing", [](Runtime& rt) { rt.open_input("x\\mag1.dat", 1); },
       failure_text::kPathNotFound, "open_input x\\mag1.dat #1"},
      {"reading past the end",
       [](Runtime& rt) {
         // The file exists but holds no bytes, so opening works and the first read is what fails.
         rt.open_input("empty.dat", 1);
         rt.read_item(1);
       },
       failure_text::kInputPastEnd, "read_item #1"},
      {"channel not open", [](Runtime& rt) { rt.read_item(4); }, failure_text::kBadFileNumber,
       "read_item #4"},
      {"channel open already",
       [](Runtime& rt) {
         rt.open_input("empty.dat", 1);
         rt.open_input("empty.dat", 1);
       },
       failure_text::kFileAlreadyOpen, "open_input empty.dat #1"},
      {"overlong command line", [](Runtime& rt) { rt.run_command(std::string(125, 'x')); },
       failure_text::kIllegalCall, nullptr},
  };
  for (const Case& c : kCases) {
    // A new session for each case, so that a channel left open by one cannot change the failure of
    // the next.
    test::Session s;
    s.write_file("empty.dat", "");
    const test::RunResult result = s.run_program(c.call);
    EXPECT_EQ(result.ending, Ending::failure) << c.what;
    EXPECT_EQ(result.failure_message, c.message) << c.what;
    if (c.place != nullptr) {
      EXPECT_EQ(result.failure_place, c.place) << c.what;
    }
  }
}

TEST(Failures, RoutineRunsOnceThenFailuresAreReported) {
  test::Session s;
  Runtime& rt = s.runtime;
  EXPECT_FALSE(rt.begin_failure_routine());  // none set: report
  int ran = 0;
  rt.trap_errors([&] { ++ran; });
  EXPECT_FALSE(rt.failure_routine_running());
  // This only marks the routine as running. The caller has to call it, which is why the count is 1
  // after the explicit call below.
  EXPECT_TRUE(rt.begin_failure_routine());
  EXPECT_TRUE(rt.failure_routine_running());
  rt.failure_routine()();
  EXPECT_EQ(ran, 1);
  // Refusing here keeps a routine that itself fails from being started over and over.
  EXPECT_FALSE(rt.begin_failure_routine());  // a failure inside the routine: report
}

TEST(Failures, ReportScreenAndExitAfterAKey) {
  test::Session s;
  s.write_file("f.dat", "x");
  // Starts as true so that the check below also fails if the wait is never reached.
  bool queued_at_wait = true;
  s.at_key_wait([&] {
    queued_at_wait = s.machine.keyboard.has_key();
    test::expect_screen(s.display(), "services/failure_report");
  });
  s.key(keys::printable('k'));
  const test::RunResult result = s.run_program(
      [](Runtime& rt) {
        rt.set_colour(14, 1);
        // The text leaves the cursor in the middle of row 3, so the report has to begin on a new
        // line, at row 4.
        rt.set_cursor(3, 70);
        rt.print_text("menu");
        // This one opens, and the next line fails. Channel 1 is then open when the report starts,
        // and the last check shows that the ending closed it.
        rt.open_input("f.dat", 1);
        rt.open_input("mag1.dat", 2);
      },
      FailureMode::report);
  EXPECT_EQ(result.ending, Ending::program_end) << result;
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_FALSE(queued_at_wait);
  EXPECT_FALSE(s.machine.keyboard.has_key());  // the key was taken
  EXPECT_EQ(s.display().row_text(4, 1, 35), "Datei nicht gefunden in open_input ");
  EXPECT_EQ(s.display().row_text(5, 1, 38), "Beliebige Taste zum Fortsetzen drücken");
  EXPECT_EQ(s.display().at(5, 34).ch, 0x81);  // ü in code page 437
  // The report keeps the colours the program had set: 14 on 1 is 0x1E.
  EXPECT_EQ(s.display().at(5, 1).attr, 0x1E);
  EXPECT_EQ(test::failure_of([&] { s.runtime.read_item(1); }), failure_text::kBadFileNumber);
}

TEST(Failures, ReportAtColumnOneAddsNoBlankLine) {
  test::Session s;
  s.key(keys::kEnter);
  const test::RunResult result =
      s.run_program([](Runtime& rt) { rt.set_text_window(0, 0); }, FailureMode::report);
  EXPECT_EQ(result.ending, Ending::program_end) << result;
  // The cursor was still at column 1, so the message goes on row 1 itself and the prompt on row 2.
  EXPECT_EQ(s.display().row_text(1, 1, 29), "Unzulässiger Funktionsaufruf ");
  EXPECT_EQ(s.display().row_text(2, 1, 9), "Beliebige");
}

TEST(Failures, ReportWaitsForAKeyNotForShift) {
  test::Session s;
  s.shift();
  s.key(keys::kSpace);
  const test::RunResult result =
      s.run_program([](Runtime& rt) { rt.set_cursor(0); }, FailureMode::report);
  EXPECT_EQ(result.ending, Ending::program_end) << result;
  EXPECT_EQ(s.steps_left(), 0u);
  // Shift ends the first wait without a key to take, so the report waits again and the space ends
  // it. Both steps are used up.
  EXPECT_EQ(s.key_waits(), 2);
}

TEST(Failures, ReportHandsNoHotKeyOver) {
  test::Session s;
  s.key(keys::function(1));
  s.key(keys::kEnter);
  const test::RunResult result = s.run_program(
      [](Runtime& rt) {
        // The trap is set and enabled before the failure, so F1 during the report counts as a hot
        // key. It does not end the wait; Enter does.
        rt.trap_hot_key(1, [] {});
        rt.enable_hot_key(1);
        rt.read_item(1);
      },
      FailureMode::report);
  EXPECT_EQ(result.ending, Ending::program_end) << result;
  // The press is still remembered, so the report neither took it as its key nor ran the trap for
  // it.
  EXPECT_TRUE(s.machine.keyboard.remembered(1));
}

TEST(Failures, ReportEndsTheRunWhenNoKeyComes) {
  test::Session s;
  const test::RunResult result =
      s.run_program([](Runtime& rt) { rt.set_colour(99); }, FailureMode::report);
  // No key is queued, so the run stops inside the report's wait and not at the program's end. The
  // prompt must already be on the screen by then.
  EXPECT_EQ(result.ending, Ending::script_ended);
  EXPECT_NE(s.display().text().find("Beliebige Taste"), std::string::npos);
}

}  // namespace
}  // namespace lumo
