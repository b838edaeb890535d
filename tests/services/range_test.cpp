// Arguments out of range are the failure "Unzulässiger Funktionsaufruf" and
// change nothing.
#include <gtest/gtest.h>

#include "tests/harness/session.h"
#include "tests/services/failure_helpers.h"

namespace lumo {
namespace {

using test::failure_of;

// Makes calls on a Runtime with arguments just outside their limits and exactly on them. Both
// tables use one shape, a label for the messages and a call to make on a runtime set up for that
// row alone. The failing calls must also leave cursor, colours and window as they were. Two
// further tests follow what set_cursor and set_text_window keep when they succeed.
struct Case {
  const char* what;
  std::function<void(Runtime&)> call;
};

TEST(Ranges, OutOfRangeArgumentsFail) {
  const Case kCases[] = {
      {"row above the window", [](Runtime& rt) { rt.set_cursor(6); }},
      {"row below the window", [](Runtime& rt) { rt.set_cursor(18, 1); }},
      {"row 0", [](Runtime& rt) { rt.set_cursor(0); }},
      {"row 26", [](Runtime& rt) { rt.set_cursor(26); }},
      {"column 0", [](Runtime& rt) { rt.set_cursor(std::nullopt, 0); }},
      {"column 81", [](Runtime& rt) { rt.set_cursor(10, 81); }},
      {"good row, bad column", [](Runtime& rt) { rt.set_cursor(25, 81); }},
      {"foreground 32", [](Runtime& rt) { rt.set_colour(32); }},
      {"foreground -1", [](Runtime& rt) { rt.set_colour(-1, 0); }},
      {"background 16", [](Runtime& rt) { rt.set_colour(std::nullopt, 16); }},
      {"background -1", [](Runtime& rt) { rt.set_colour(1, -1); }},
      {"window top 0", [](Runtime& rt) { rt.set_text_window(0, 5); }},
      {"window bottom 26", [](Runtime& rt) { rt.set_text_window(5, 26); }},
      {"window top below bottom", [](Runtime& rt) { rt.set_text_window(6, 5); }},
      {"hot key 0", [](Runtime& rt) { rt.trap_hot_key(0, [] {}); }},
      {"hot key 4", [](Runtime& rt) { rt.enable_hot_key(4); }},
      {"hot key -1", [](Runtime& rt) { rt.suspend_hot_key(-1); }},
      {"handler of hot key 4", [](Runtime& rt) { rt.hot_key_handler(4); }},
  };
  for (const Case& c : kCases) {
    test::Session s;
    Runtime& rt = s.runtime;
    // The window comes first because setting it homes the cursor to row 7, column 1, which would
    // undo the position set next. With rows 7 to 17, rows 6 and 18 are just outside, while 25 is
    // accepted although it lies outside too.
    rt.set_text_window(7, 17);
    rt.set_cursor(9, 30);
    rt.set_colour(14, 1);
    EXPECT_EQ(failure_of([&] { c.call(rt); }), failure_text::kIllegalCall) << c.what;
    // Both arguments are checked before either is stored: set_cursor(25, 81) has a valid row, yet
    // the row stays 9, and set_colour(1, -1) keeps 0x1E, which is 1 * 16 + 14.
    EXPECT_EQ(rt.cursor_row(), 9) << c.what;
    EXPECT_EQ(rt.cursor_column(), 30) << c.what;
    EXPECT_EQ(rt.attribute(), 0x1E) << c.what;
    EXPECT_EQ(rt.window_top(), 7) << c.what;
    EXPECT_EQ(rt.window_bottom(), 17) << c.what;
  }
}

TEST(Ranges, LimitsThemselvesAreAccepted) {
  const Case kCases[] = {
      {"window top row", [](Runtime& rt) { rt.set_cursor(7, 1); }},
      {"window bottom row", [](Runtime& rt) { rt.set_cursor(17, 80); }},
      {"row 25 below the window", [](Runtime& rt) { rt.set_cursor(25, 80); }},
      {"column alone", [](Runtime& rt) { rt.set_cursor(std::nullopt, 80); }},
      {"nothing given", [](Runtime& rt) { rt.set_cursor(std::nullopt); }},
      {"colours at their limits", [](Runtime& rt) { rt.set_colour(31, 15); }},
      {"colours at zero", [](Runtime& rt) { rt.set_colour(0, 0); }},
      {"one-row window", [](Runtime& rt) { rt.set_text_window(25, 25); }},
      {"whole screen", [](Runtime& rt) { rt.set_text_window(1, 25); }},
      {"hot keys 1 and 3", [](Runtime& rt) {
         // Neither key has a handler bound, and that is no failure: the number has to be from 1 to
         // 3, nothing more.
         rt.enable_hot_key(1);
         rt.suspend_hot_key(3);
       }},
  };
  for (const Case& c : kCases) {
    test::Session s;
    s.runtime.set_text_window(7, 17);
    EXPECT_EQ(failure_of([&] { c.call(s.runtime); }), std::nullopt) << c.what;
  }
}

TEST(Ranges, SetCursorKeepsAMissingPart) {
  test::Session s;
  Runtime& rt = s.runtime;
  rt.set_cursor(5, 20);
  rt.set_cursor(std::nullopt, 3);
  EXPECT_EQ(rt.cursor_row(), 5);
  EXPECT_EQ(rt.cursor_column(), 3);
  rt.set_cursor(25);
  EXPECT_EQ(rt.cursor_row(), 25);
  EXPECT_EQ(rt.cursor_column(), 3);
}

TEST(Ranges, SetTextWindowHomesAndClearsNothing) {
  test::Session s;
  Runtime& rt = s.runtime;
  rt.print_line("keep");
  // print_line left the cursor in row 2, so the move back to row 1 is the window's doing.
  rt.set_text_window(1, 3);
  EXPECT_EQ(rt.cursor_row(), 1);
  EXPECT_EQ(rt.cursor_column(), 1);
  EXPECT_EQ(s.display().at(1, 1).ch, 'k');
  rt.set_colour(7, 3);
  // Fills rows 1 to 3 with blanks in 3 * 16 + 7 = 0x37; row 4 lies below the window and keeps
  // 0x07.
  rt.clear_window();
  EXPECT_EQ(s.display().at(3, 80), (Cell{' ', 0x37}));
  EXPECT_EQ(s.display().at(4, 1), (Cell{' ', 0x07}));
}

}  // namespace
}  // namespace lumo
