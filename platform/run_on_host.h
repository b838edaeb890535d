#pragma once
// The one way a program runs on a host, for magview, dosrun, textedition
// and the page: the host entered, a fresh PC made on it, the program run,
// the host left with the screen the program keeps, then its report.
#include <filesystem>
#include <functional>
#include <string>

#include "platform/host.h"
#include "platform/machine.h"

namespace lumo {

struct ProgramRun {
  const char* name = "";        // "magview": the start of its messages on standard error
  const char* title = "";       // the window's title
  std::filesystem::path start;  // the PC's current directory
};

// How the program ended.
struct ProgramOutcome {
  int exit_code = 0;
  bool keep_screen = true;  // its last screen stays (above the prompt, in the window, on the canvas)
  std::string report;       // for standard error once the screen is given back: whole lines
};

// Enters the host (a refusal is said as "NAME: why" and gives 1), makes the
// Machine in run.start, runs the program; Interrupted out of it ends the
// run with the shell's code and no screen kept. Returns the exit code.
int run_on_host(Host& host, const ProgramRun& run, const std::function<ProgramOutcome(Machine&)>& program);

}  // namespace lumo
