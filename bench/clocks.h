#pragma once
// The two clocks every benchmark reads: wall time and this process's
// processor time, in microseconds.
#include <time.h>

#include <cstdint>

namespace bench {

inline std::int64_t read_us(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

inline std::int64_t monotonic_us() { return read_us(CLOCK_MONOTONIC); }
inline std::int64_t cpu_us() { return read_us(CLOCK_PROCESS_CPUTIME_ID); }

}  // namespace bench
