// Key polls, the wait for any key, and the hot keys F1-F3 with their
// states and remembered presses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/session.h"

namespace lumo {
namespace {

using namespace std::string_literals;

// Drives a Runtime with scripted and directly pressed keys and checks what polls and waits do with
// them and when a hot key is handed over. Keys given to the session arrive while the runtime waits
// for input, while keyboard().press puts them in at once. A hot key is off, enabled or suspended;
// a press taken in the last two states is remembered, and a later step throws HotKeyHandover once
// the key is enabled.
class KeysTest : public ::testing::Test {
 protected:
  Keyboard& keyboard() { return s.machine.keyboard; }
  // The hot key an operation hands over to, 0 for none.
  int handover_of(const std::function<void()>& action) {
    // The handover leaves the operation as an exception. Hot keys are numbered from 1, so 0 is
    // free to mean none; anything else thrown passes through and fails the test.
    try {
      action();
    } catch (const HotKeyHandover& handover) {
      return handover.key;
    }
    return 0;
  }

  test::Session s;
  Runtime& rt = s.runtime;
};

TEST_F(KeysTest, PollKeyResults) {
  struct Case {
    Key key;
    std::string result;
  };
  // Keys without a character give two bytes, a NUL and a code, so their literals need the s
  // suffix: without it "\0H" would be an empty string.
  const Case kCases[] = {
      {keys::printable('a'), "a"},  {keys::kEnter, "\r"},        {keys::kSpace, " "},
      {keys::kEscape, "\x1B"},      {keys::kUp, "\0H"s},         {keys::kDown, "\0P"s},
      {keys::function(1), "\0;"s},  // F1 while not trapped: an ordinary extended key
      {keys::function(12), "\0\x86"s},
  };
  for (const Case& c : kCases) {
    s.key(c.key);
    EXPECT_EQ(rt.poll_key(), c.result);
  }
}

TEST_F(KeysTest, EmptyPollWaitsBrieflyInsteadOfSpinning) {
  s.idle();
  const std::int64_t before = s.host.now_us();
  EXPECT_EQ(rt.poll_key(), "");
  EXPECT_EQ(s.host.now_us() - before, Runtime::kPollWait_us);
  EXPECT_EQ(s.key_waits(), 1);
  keyboard().press(keys::printable('x'));  // a queued key is taken without waiting
  EXPECT_EQ(rt.poll_key(), "x");
  EXPECT_EQ(s.key_waits(), 1);
}

TEST_F(KeysTest, PollTakesKeysInOrder) {
  s.keys({keys::kDown, keys::kDown, keys::kEnter});
  EXPECT_EQ(rt.poll_key(), "\0P"s);
  EXPECT_EQ(rt.poll_key(), "\0P"s);
  EXPECT_EQ(rt.poll_key(), "\r");
  const test::RunResult end = s.run_program([](Runtime& r) { r.poll_key(); });
  EXPECT_EQ(end.ending, test::Ending::script_ended);
}

TEST_F(KeysTest, WaitKeyEndsAtAKeyAndLeavesItQueued) {
  s.key(keys::kEnter);
  rt.wait_key();
  EXPECT_EQ(rt.poll_key(), "\r");
}

TEST_F(KeysTest, WaitKeyEndsAtShiftWithNothingQueued) {
  s.shift();
  rt.wait_key();
  EXPECT_FALSE(keyboard().has_key());
}

TEST_F(KeysTest, WaitKeyWaitsForANewPressBehindQueuedKeys) {
  keyboard().press(keys::printable('x'));
  // Starts at a value that cannot pass, so the check for 0 also fails if the callback does not
  // run. The queue reads empty during the wait although x was pressed, and x still comes out
  // before y: the queued key is set aside and put back in front.
  std::size_t queued_during_wait = 99;
  s.at_key_wait([&] { queued_during_wait = keyboard().size(); });
  s.key(keys::printable('y'));
  rt.wait_key();
  EXPECT_EQ(queued_during_wait, 0u);  // the wait did not end at the queued key
  EXPECT_EQ(rt.poll_key(), "x");
  EXPECT_EQ(rt.poll_key(), "y");
}

TEST_F(KeysTest, TrapBindsWithTheKeyOff) {
  int called = 0;
  rt.trap_hot_key(2, [&] { ++called; });
  EXPECT_EQ(keyboard().hot_key_state(2), HotKeyState::off);
  rt.hot_key_handler(2)();
  EXPECT_EQ(called, 1);
  EXPECT_FALSE(rt.hot_key_handler(1));
  rt.enable_hot_key(2);
  EXPECT_EQ(keyboard().hot_key_state(2), HotKeyState::enabled);
  rt.suspend_hot_key(2);
  EXPECT_EQ(keyboard().hot_key_state(2), HotKeyState::suspended);
}

TEST_F(KeysTest, PressByState) {
  struct Case {
    const char* what;
    bool enable, suspend;
    std::string poll;   // what the poll that sees the press returns
    int handed_over;    // at the step after it
  };
  const Case kCases[] = {
      {"off: an ordinary key", false, false, "\0<"s, 0},
      {"enabled: taken, delivered at the next step", true, false, "", 2},
      {"suspended: taken and remembered", true, true, "", 0},
  };
  for (const Case& c : kCases) {
    test::Session fresh;
    Runtime& r = fresh.runtime;
    r.trap_hot_key(2, [] {});
    if (c.enable) r.enable_hot_key(2);
    if (c.suspend) r.suspend_hot_key(2);
    fresh.key(keys::function(2));
    // The poll's own step is over before the key arrives, so even the enabled key gives an empty
    // result here and is handed over only by the operation below.
    EXPECT_EQ(r.poll_key(), c.poll) << c.what;
    int got = 0;
    try {
      r.set_cursor(1, 1);  // any operation is a step boundary
    } catch (const HotKeyHandover& handover) {
      got = handover.key;
    }
    EXPECT_EQ(got, c.handed_over) << c.what;
    // Only the suspended row still holds its press: the off key went to the poll as an ordinary
    // key, and delivery cleared the enabled one.
    EXPECT_EQ(fresh.machine.keyboard.remembered(2), c.suspend) << c.what;
  }
}

TEST_F(KeysTest, DeliveredKeyCountsAsSuspendedAndItsPressIsForgotten) {
  rt.trap_hot_key(1, [] {});
  rt.enable_hot_key(1);
  keyboard().press(keys::function(1));
  EXPECT_EQ(handover_of([&] { rt.step(); }), 1);
  EXPECT_EQ(keyboard().hot_key_state(1), HotKeyState::suspended);
  EXPECT_FALSE(keyboard().remembered(1));
  // The first delivery suspended the key, so a handler is not interrupted by its own key until
  // that key is enabled again.
  EXPECT_EQ(handover_of([&] { rt.step(); }), 0);
  keyboard().press(keys::function(1));  // pressed while its handler runs: remembered
  EXPECT_EQ(handover_of([&] { rt.step(); }), 0);
  EXPECT_TRUE(keyboard().remembered(1));
}

TEST_F(KeysTest, OnePressIsRememberedAndDeliveredOnEnable) {
  rt.trap_hot_key(3, [] {});
  rt.suspend_hot_key(3);
  keyboard().press(keys::function(3));
  keyboard().press(keys::function(3));
  rt.enable_hot_key(3);  // the enable itself hands nothing over: its step came first
  EXPECT_EQ(handover_of([&] { rt.print_text(""); }), 3);
  // Delivery left the key suspended, which would hide a second stored press. Enabling it again
  // shows that two presses are kept as one: 3 is handed over once, then 0.
  rt.enable_hot_key(3);
  EXPECT_EQ(handover_of([&] { rt.print_text(""); }), 0);  // the second press added nothing
}

TEST_F(KeysTest, LowestKeyFirstAndAnotherInsideAHandler) {
  for (int n = 1; n <= 3; ++n) {
    rt.trap_hot_key(n, [] {});
    rt.enable_hot_key(n);
  }
  keyboard().press(keys::function(3));
  keyboard().press(keys::function(1));
  keyboard().press(keys::function(2));
  // The presses came as 3, 1, 2 but go out by number. Each delivery suspends only its own key, so
  // the next step can hand over another before the first handler is done.
  EXPECT_EQ(handover_of([&] { rt.step(); }), 1);
  EXPECT_EQ(handover_of([&] { rt.step(); }), 2);  // inside handler 1
  EXPECT_EQ(handover_of([&] { rt.step(); }), 3);
  EXPECT_EQ(handover_of([&] { rt.step(); }), 0);
}

TEST_F(KeysTest, NoHandoverWhileTheFailureRoutineRuns) {
  rt.trap_hot_key(1, [] {});
  rt.enable_hot_key(1);
  rt.trap_errors([] {});
  keyboard().press(keys::function(1));
  EXPECT_TRUE(rt.begin_failure_routine());
  s.idle();
  EXPECT_EQ(handover_of([&] { rt.poll_key(); }), 0);
  EXPECT_TRUE(keyboard().remembered(1));
}

TEST_F(KeysTest, EveryOperationIsAStepBoundary) {
  s.write_file("f.dat", "a,b\r\n");
  rt.open_input("f.dat", 1);
  rt.trap_hot_key(1, [] {});
  const std::function<void()> kOperations[] = {
      [&] { rt.set_colour(7); },        [&] { rt.set_cursor(1); },
      [&] { rt.set_text_window(1, 24); }, [&] { rt.clear_window(); },
      [&] { rt.print_text("x"); },      [&] { rt.print_line("x"); },
      [&] { rt.poll_key(); },           [&] { rt.wait_key(); },
      [&] { rt.enable_hot_key(2); },    [&] { rt.suspend_hot_key(2); },
      [&] { rt.trap_hot_key(2, [] {}); }, [&] { rt.trap_errors({}); },
      [&] { rt.run_command("x"); },     [&] { rt.open_input("f.dat", 2); },
      [&] { rt.read_item(1); },         [&] { rt.at_end(1); },
      [&] { rt.file_position(1); },     [&] { rt.seek_position(1, 1); },
      [&] { rt.close_file(3); },        [&] { rt.close_all(); },
      [&] { rt.clock_seconds(); },      [&] { rt.end_program(); },
  };
  for (const auto& operation : kOperations) {
    // Needed in each round, since the handover before it left the key suspended. This call is a
    // step too, but no press is remembered yet, so nothing is thrown outside handover_of.
    rt.enable_hot_key(1);
    keyboard().press(keys::function(1));
    EXPECT_EQ(handover_of(operation), 1);
  }
  // The handover comes before an operation does its work: run_command sent nothing, and
  // end_program gave a handover instead of the program's end.
  EXPECT_TRUE(s.commands().empty());
}

TEST_F(KeysTest, SleepUntilTakesInKeysWithoutHandingOver) {
  rt.trap_hot_key(1, [] {});
  rt.enable_hot_key(1);
  keyboard().press(keys::printable('q'));  // a key queued before the pause stays
  // The deadline is a point on the host's clock in microseconds, not a length: here half a second
  // from now.
  const std::int64_t deadline = s.host.now_us() + 500'000;
  rt.sleep_until(deadline);
  EXPECT_EQ(s.host.now_us(), deadline);
  EXPECT_EQ(keyboard().size(), 1u);
  EXPECT_EQ(rt.poll_key(), "q");
}

}  // namespace
}  // namespace lumo
