// The command interpreter, the clock, the program's end and the failure
// route.
#include <string>

#include "platform/cp437.h"
#include "services/runtime.h"

namespace lumo {

void Runtime::fail(const char* message, std::string place) const {
  throw Failure(message, std::move(place));
}

void Runtime::trap_errors(std::function<void()> routine) {
  step();
  failure_routine_ = std::move(routine);
}

void Runtime::run_command(std::string_view line) {
  step();
  const std::string where = "run_command " + std::string(line);
  if (line.size() > kMaxCommandLength || !machine_.dos.interpreter_startable()) {
    fail(failure_text::kIllegalCall, where);
  }
  machine_.command_log.emplace_back(line);
  machine_.dos.run(line);  // keys typed meanwhile go to the command's program
  // The cursor is where the command left it; below the text window it goes
  // to the window's bottom row, as after a new line there.
  const Display& display = machine_.display;
  if (display.cursor_row() > window_bottom_) {
    row_ = window_bottom_;
    column_ = 1;
  } else {
    row_ = display.cursor_row();
    column_ = display.cursor_col();
  }
  sync_cursor();
}

double Runtime::clock_seconds() {
  step();
  return machine_.host.clock_seconds();
}

void Runtime::end_program() {
  step();
  for (auto& channel : channels_) channel.reset();
  sync_cursor();
  throw ProgramEnd{0};
}

bool Runtime::begin_failure_routine() {
  if (!failure_routine_ || failure_running_) return false;
  failure_running_ = true;
  return true;
}

void Runtime::report_failure(const Failure& failure) {
  // No hot key may interrupt the report.
  failure_running_ = true;
  if (column_ > 1) new_line();
  const std::string message = utf8_to_cp437(failure.message());
  const std::string line = failure.place().empty() ? message : message + " in " + failure.place();
  print_line(line);
  print_text(utf8_to_cp437(failure_text::kPressAnyKey));
  Keyboard& keyboard = machine_.keyboard;
  while (!keyboard.has_key()) machine_.wait(Host::kForever, WaitReason::key);
  keyboard.take();
  for (auto& channel : channels_) channel.reset();
  throw ProgramEnd{0};
}

}  // namespace lumo
