#pragma once
// The real clocks both terminal hosts read.
#include <time.h>

#include <cstdint>

namespace lumo {

std::int64_t monotonic_now_us();
// The DOS clock from the local time of day, `behind_us` behind it.
double local_dos_clock_seconds(std::int64_t behind_us = 0);
// Sleeps until monotonic_now_us() reaches the deadline, or a signal comes.
void sleep_until_us(std::int64_t deadline_us);
// A span of microseconds (not negative) as ppoll(2) and nanosleep(2) take it.
timespec timespec_from_us(std::int64_t us);

}  // namespace lumo
