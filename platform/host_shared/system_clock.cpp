/*
 * Reads the monotonic clock for deadlines and the wall clock for the DOS time of day, and sleeps
 * for the span left until a deadline.
 */
#include "platform/host_shared/system_clock.h"

#include <time.h>

#include <cmath>

#include "platform/host.h"

namespace lumo {

std::int64_t monotonic_now_us() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

void sleep_until_us(std::int64_t deadline_us) {
  const std::int64_t delta_us = deadline_us - monotonic_now_us();
  if (delta_us <= 0) return;
  const timespec pause = timespec_from_us(delta_us);
  nanosleep(&pause, nullptr);
}

timespec timespec_from_us(std::int64_t us) {
  // Whole seconds and the rest in nanoseconds: 1'500'000 gives 1 s and 500'000'000 ns.
  return timespec{static_cast<time_t>(us / 1'000'000), static_cast<long>(us % 1'000'000) * 1000};
}

double local_dos_clock_seconds(std::int64_t behind_us) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const double seconds =
      local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(now.tv_nsec) / 1e9;
  // Reduced to less than a day, so that adding 86400 below keeps the sum positive: 00:00:10 less
  // 30 s gives 86380, which is 23:59:40 the day before.
  const double behind = std::fmod(static_cast<double>(behind_us) / 1e6, 86400.0);
  return dos_clock_from_seconds(std::fmod(seconds - behind + 86400.0, 86400.0));
}

}  // namespace lumo
