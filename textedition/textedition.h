#pragma once
// textedition: unpacks the issue, copies the plain-text edition lumo01.asc
// into the starting directory, removes the data directory and says so in
// four lines.
#include "platform/run_on_host.h"
#include "services/runtime.h"

namespace lumo {

// Runs the program to its end (ProgramEnd leaves this function). A data
// directory that is not ours makes it refuse to start (exit code 1).
[[noreturn]] void run_textedition(Runtime& rt);

// textedition on a machine whose host is entered (run_on_host), for the
// program and the page: work without the PC's pace (lines, not a screen:
// nothing to watch being drawn), the run to its end, the data directory
// removed, then what to report.
ProgramOutcome run_textedition_program(Machine& machine);

}  // namespace lumo
