#pragma once
// The emulated PC: display, keyboard, console, command interpreter, and the
// host that connects them to a terminal or a test script.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/display.h"
#include "platform/dos/dos.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/work_clock.h"

namespace lumo {

class Machine {
 public:
  // Drive C: is start_directory, which is also the current directory.
  Machine(Host& host, const std::filesystem::path& start_directory);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Host& host;
  WorkClock work;  // paced unless set instant
  Display display;
  Keyboard keyboard;
  Console console;
  Dos dos;

  // What a program's waits go through: the work done so far takes its time
  // first (WorkClock::settle), then the host waits (Host::wait).
  void wait(std::int64_t deadline_us, WaitReason reason);

  // Every command line handed to the interpreter, in order, as written.
  std::vector<std::string> command_log;
  // Why the last "data.exe a" unpacked nothing (its output may go to NUL),
  // empty when it unpacked.
  std::string unpack_failure;
};

}  // namespace lumo
