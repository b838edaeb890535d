#pragma once
// The two clocks every benchmark reads: wall time and this process's
// processor time, in microseconds; and a sleep to a wall-time deadline.
#include <time.h>

#include <cstdint>

#include "platform/host_shared/system_clock.h"

namespace bench {

inline std::int64_t monotonic_us() { return lumo::monotonic_now_us(); }

inline std::int64_t cpu_us() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

using lumo::sleep_until_us;

}  // namespace bench
