// clock_seconds: seconds since midnight in hundredths, moving in timer
// ticks of about 1/18.2 s, 0 at midnight.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/harness/session.h"

namespace lumo {
namespace {

bool whole_hundredths(double seconds) {
  const double hundredths = seconds * 100.0;
  // The tolerance absorbs binary rounding, as most hundredths have no exact double.
  return std::fabs(hundredths - std::nearbyint(hundredths)) < 1e-6;
}

TEST(Clock, MovesInTimerTicks) {
  test::Session s;
  s.host.set_time_of_day(3600.0);
  const double start = s.runtime.clock_seconds();
  // The clock stands still within a tick of about 0.055 s, so a reading may be that far off.
  EXPECT_NEAR(start, 3600.0, 0.06);
  EXPECT_TRUE(whole_hundredths(start));
  double last = start;
  int changes = 0;
  for (int ms = 1; ms <= 1000; ++ms) {
    s.host.advance_us(1000);
    const double now = s.runtime.clock_seconds();
    EXPECT_TRUE(whole_hundredths(now)) << now;
    EXPECT_GE(now, last);
    if (now != last) {
      ++changes;
      // Readings in whole hundredths make a tick of 0.0549 s appear as 0.05 or 0.06.
      EXPECT_NEAR(now - last, 1.0 / kTicksPerSecond, 0.011);
    }
    last = now;
  }
  EXPECT_NEAR(changes, 18, 1);  // 18.2 ticks a second
}

TEST(Clock, ZeroAtMidnight) {
  test::Session s;
  s.host.set_time_of_day(86399.99);
  EXPECT_GT(s.runtime.clock_seconds(), 86399.0);
  // Crosses midnight by 10 ms, less than one tick.
  s.host.advance_us(20'000);
  EXPECT_LT(s.runtime.clock_seconds(), 0.06);
}

}  // namespace
}  // namespace lumo
