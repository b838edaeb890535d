#pragma once
// textedition: unpacks the issue, copies the plain-text edition lumo01.asc
// into the starting directory, removes the data directory and says so in
// four lines.
#include "services/runtime.h"

namespace lumo {

// Runs the program to its end (ProgramEnd leaves this function). A data
// directory that is not ours makes it refuse to start (exit code 1).
[[noreturn]] void run_textedition(Runtime& rt);

}  // namespace lumo
