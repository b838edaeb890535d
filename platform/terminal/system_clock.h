#pragma once
// The real clocks both terminal hosts read.
#include <cstdint>

namespace lumo {

std::int64_t monotonic_now_us();
// The DOS clock from the local time of day.
double local_dos_clock_seconds();

}  // namespace lumo
