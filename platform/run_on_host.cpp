/*
 * Brackets a program between entering and leaving the host, and prints its report only after the
 * host has been left.
 */
#include "platform/run_on_host.h"

#include <iostream>
#include <optional>

namespace lumo {

int run_on_host(Host& host, const ProgramRun& run, const std::function<ProgramOutcome(Machine&)>& program) {
  if (const std::optional<std::string> refused = host.enter(run.title)) {
    std::cerr << run.name << ": " << *refused << '\n';
    return 1;
  }
  Machine machine(host, run.start);
  ProgramOutcome outcome;
  try {
    outcome = program(machine);
  } catch (const Interrupted& interrupt) {
    // The report is empty, so nothing is printed, and leave gets a null display.
    outcome = ProgramOutcome{interrupt.exit_code(), false, {}};
  }
  host.leave(outcome.keep_screen ? &machine.display : nullptr);
  std::cerr << outcome.report;
  return outcome.exit_code;
}

}  // namespace lumo
