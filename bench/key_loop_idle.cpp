// Key loop idle: a program polling for keys that never come (a menu waiting
// for the reader) must sleep, not spin. Runs poll_key in a loop for a few
// seconds and prints the processor time it took, as a share of one core.
//
// In a terminal it runs on the real terminal host (the screen shows for the
// length of the run); elsewhere on a host that sleeps until each deadline,
// which measures the runtime's own share.
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "bench/clocks.h"
#include "bench/sleeping_host.h"
#include "platform/machine.h"
#include "platform/terminal/terminal_host.h"
#include "services/runtime.h"

namespace {

using bench::cpu_us;
using bench::monotonic_us;
using bench::SleepingHost;

struct Figures {
  std::int64_t wall_us = 0;
  std::int64_t cpu_us = 0;
  long polls = 0;
};

Figures poll_for(lumo::Runtime& rt, std::int64_t length_us) {
  Figures figures;
  const std::int64_t wall_start = monotonic_us();
  const std::int64_t cpu_start = cpu_us();
  while (monotonic_us() - wall_start < length_us) {
    rt.poll_key();
    ++figures.polls;
  }
  figures.wall_us = monotonic_us() - wall_start;
  figures.cpu_us = cpu_us() - cpu_start;
  return figures;
}

}  // namespace

int main() {
  constexpr std::int64_t kLengthUs = 3'000'000;
  const bool terminal = !lumo::TerminalHost::unusable_reason().has_value();
  std::unique_ptr<lumo::Host> host;
  if (terminal) {
    host = std::make_unique<lumo::TerminalHost>();
  } else {
    host = std::make_unique<SleepingHost>();
  }
  lumo::Machine machine(*host, std::filesystem::current_path());
  lumo::Runtime rt(machine);
  rt.print_line("Key loop idle: polling for 3 s, press nothing.");
  Figures figures;
  try {
    host->enter("bench_key_loop_idle");
    figures = poll_for(rt, kLengthUs);
  } catch (const lumo::Interrupted&) {
  }
  host->leave();
  std::printf("host: %s\n", terminal ? "real terminal" : "sleeping (no terminal)");
  std::printf("polls: %ld in %.2f s (%.1f ms each)\n", figures.polls,
              static_cast<double>(figures.wall_us) / 1e6,
              figures.polls > 0 ? static_cast<double>(figures.wall_us) / 1e3 / figures.polls : 0.0);
  std::printf("processor time: %.1f ms = %.3f%% of one core\n",
              static_cast<double>(figures.cpu_us) / 1e3,
              figures.wall_us > 0 ? 100.0 * static_cast<double>(figures.cpu_us) / figures.wall_us
                                  : 0.0);
  return 0;
}
