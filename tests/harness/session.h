#pragma once
// A headless run of the emulated PC, for tests.
//
//   Session s;                                 // temp dir (removed afterwards), fake
//                                              // clock, Machine in the temp dir, Runtime
//   s.copy_in(build_dir() / "magazine");       // a folder's contents into the temp dir
//   s.keys({keys::kDown, keys::kEnter});       // pressed together at the next key wait
//   s.at_key_wait([&] { expect_screen(s.display(), "menu1"); });  // runs at a key wait
//   s.advance_clock_us(1'000'000);             // the fake clock moves at a key wait
//   RunResult r = s.run_program([](Runtime& rt) { ... });
//   EXPECT_EQ(s.commands(), ...);              // every command line run_command handed over
//
// The script is a queue of steps, consumed only when the program waits for
// a key (poll_key finding nothing, wait_key, the failure report's wait):
// actions and clock steps run and the next step follows at once; a key step
// presses its keys and ends that wait; an idle step lets one wait pass with
// no key. A key wait with the script used up ends the run (ScriptEnded).
// Pauses (WaitReason::pause) take nothing from the script: the fake clock
// jumps to their deadline.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless_host.h"
#include "platform/machine.h"
#include "services/runtime.h"
#include "tests/harness/temp_dir.h"

namespace lumo::test {

enum class Ending {
  program_end,       // ProgramEnd: end_program or the failure report
  script_ended,      // a key wait after the last step of the script
  failure,           // a Failure left the program (FailureMode::record)
  hot_key_handover,  // a HotKeyHandover left the program
};

struct RunResult {
  Ending ending = Ending::program_end;
  int exit_code = 0;
  std::string failure_message;  // UTF-8, one of failure_text
  std::string failure_place;
  int hot_key = 0;
};
std::ostream& operator<<(std::ostream& out, const RunResult& result);

enum class FailureMode {
  record,  // a Failure ends the run and is returned
  report,  // as the programs' main does: the runtime's failure report
};

class Session {
 public:
  Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::filesystem::path& dir() const { return temp.path(); }
  // Copies the contents of `folder` into the temp dir (recursively).
  void copy_in(const std::filesystem::path& folder);
  // Writes a file below the temp dir (bytes as given).
  void write_file(std::string_view relative, std::string_view bytes);

  // --- The script ---
  void keys(std::initializer_list<Key> keys);
  void key(Key key) { keys({key}); }
  void text_keys(std::string_view text);  // one key step per character
  void shift();                           // a press that queues nothing
  void at_key_wait(std::function<void()> action);
  void advance_clock_us(std::int64_t us);
  void idle(int waits = 1);
  std::size_t steps_left() const { return script_.size(); }
  int key_waits() const { return key_waits_; }

  // Runs a program function on the machine until it ends.
  RunResult run_program(const std::function<void(Runtime&)>& program,
                        FailureMode mode = FailureMode::record);

  Display& display() { return machine.display; }
  std::string screen() const { return machine.display.dump(); }
  const std::vector<std::string>& commands() const { return machine.command_log; }

  HeadlessHost host;
  TempDir temp;  // before machine: the machine starts in it
  Machine machine;
  Runtime runtime;

 private:
  struct Step {
    enum class Kind { keys, shift, action, clock, idle };
    Kind kind = Kind::keys;
    std::vector<Key> keys;
    std::function<void()> action;
    std::int64_t clock_us = 0;
  };
  void on_wait(WaitReason reason);

  std::deque<Step> script_;
  int key_waits_ = 0;
};

// What a headless magview shows in a fresh copy of the built magazine: the
// screen at each key wait, one before each group of keys (and one after the
// last group, if another wait comes), and the screen it ends on.
struct MagviewScreens {
  std::vector<Display> at_waits;
  Display last;
};
MagviewScreens magview_screens(const std::vector<std::vector<Key>>& key_groups);

}  // namespace lumo::test
