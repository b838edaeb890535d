#pragma once
// The one way the programs' main() runs a program: to its end, whichever
// way it ends, and then the data directory the run made removed.
#include <functional>
#include <string>

#include "services/data_directory.h"

namespace lumo {

struct RunEnd {
  // ProgramEnd's code; 130 or 128 + N when interrupted; 70 for an internal error.
  int exit_code = 0;
  bool ended_itself = true;    // by ProgramEnd, not an interrupt or an error
  std::string internal_error;  // what() of the exception that ended it, or empty
  std::string left_behind;     // why the data directory is still there, or empty
};

// Runs `program` (which leaves by ProgramEnd, Interrupted or an exception),
// then removes the data directory this run made (`data_directory`) while the signal handlers
// are still in place (a signal then finishes the removal). The caller gives
// the terminal back afterwards and says the internal error, if any.
RunEnd run_to_end(DataDirectory& data_directory, const std::function<void()>& program);

}  // namespace lumo
