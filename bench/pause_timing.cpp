// Pause timing: a busy_pause of n steps lasts n step slices, whatever n,
// and sleeps while it waits. Prints the length and processor time of
// pauses of several counts, and the lengths of the frame animations for the
// delay_factor this machine measures in the intro's calibration.
#include <sys/resource.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/clocks.h"
#include "bench/scratch_dir.h"
#include "bench/sleeping_host.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "services/runtime.h"
#include "viewer/flow.h"
#include "viewer/pacing.h"

namespace {

using bench::cpu_us;
using bench::monotonic_us;
using bench::SleepingHost;

struct Measure {
  double wall_s = 0;
  double cpu_share = 0;  // processor time / wall time
};

template <class F>
Measure measure(F&& run) {
  const std::int64_t wall0 = monotonic_us();
  const std::int64_t cpu0 = cpu_us();
  run();
  const double wall = static_cast<double>(monotonic_us() - wall0);
  const double cpu = static_cast<double>(cpu_us() - cpu0);
  return {wall / 1e6, wall > 0 ? cpu / wall : 0};
}

}  // namespace

int main() {
  const std::filesystem::path dir = lumo::bench::scratch_directory("lumo-bench-pause");
  SleepingHost host;
  lumo::Machine machine(host, dir);
  lumo::Runtime rt(machine);
  lumo::Viewer viewer(rt);

  std::printf("busy_pause: step slice %lld us, batch %lld us\n",
              static_cast<long long>(lumo::kPauseStepUs),
              static_cast<long long>(lumo::kPacingBatchUs));
  std::printf("%8s %10s %10s %8s %8s\n", "count", "expect s", "took s", "ratio", "cpu %");
  bool proportional = true;
  double worst_cpu = 0;
  for (const int count : {100, 500, 1000, 2000, 5000, 10000, 25000, 50000}) {
    const Measure m = measure([&] { lumo::busy_pause(viewer, static_cast<float>(count)); });
    const double expected = count * lumo::kPauseStepUs / 1e6;
    const double ratio = m.wall_s / expected;
    // Short pauses carry the fixed cost of one wake-up; judge from 10 ms on.
    if (expected >= 0.01 && std::fabs(ratio - 1) > 0.10) proportional = false;
    if (expected >= 0.01) worst_cpu = std::max(worst_cpu, m.cpu_share);
    std::printf("%8d %10.4f %10.4f %8.3f %8.2f\n", count, expected, m.wall_s, ratio,
                100 * m.cpu_share);
  }
  std::printf(
      "proportional within 10%%: %s; highest cpu share %.2f%% of a core (target < 5%%): %s\n",
      proportional ? "yes" : "NO", 100 * worst_cpu, worst_cpu < 0.05 ? "yes" : "NO");

  // The intro's calibration on this machine, then the animations it paces.
  viewer.state.delay_factor = 0;
  const Measure calibration = measure([&] { lumo::play_intro(viewer); });
  const float factor = viewer.state.delay_factor;
  std::printf("calibration: %.3f s, cpu %.2f%%, delay_factor %.0f\n", calibration.wall_s,
              100 * calibration.cpu_share, factor);
  rt.set_text_window(1, 25);
  const Measure open = measure([&] { lumo::open_frame(viewer); });
  const Measure close = measure([&] { lumo::close_frame(viewer); });
  const Measure sweep = measure([&] { lumo::sweep_markers(viewer); });
  std::printf("open_frame %.3f s (cpu %.2f%%), close_frame %.3f s, sweep_markers %.3f s (cpu %.2f%%)\n", open.wall_s,
              100 * open.cpu_share, close.wall_s, sweep.wall_s, 100 * sweep.cpu_share);
  return proportional && worst_cpu < 0.05 ? 0 : 1;
}
