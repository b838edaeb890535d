#pragma once
// The two clocks every benchmark reads: wall time and this process's
// processor time, in microseconds; and a sleep to a wall-time deadline.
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

inline void sleep_until_us(std::int64_t deadline_us) {
  const std::int64_t delta_us = deadline_us - monotonic_us();
  if (delta_us <= 0) return;
  const timespec ts{static_cast<time_t>(delta_us / 1'000'000), static_cast<long>(delta_us % 1'000'000) * 1000};
  nanosleep(&ts, nullptr);
}

}  // namespace bench
