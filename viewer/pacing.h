#pragma once
// Pauses expressed in time. A pause step and a calibration pass each cost a
// fixed slice of host time, so the measured delay_factor comes out about the
// same on every machine and the animations keep their pace. The steps are
// run in batches: the program sleeps (a counted pause to its end, waking
// for a key; the calibration a few milliseconds at a time), then runs every
// step whose time has come, each one a step boundary of its own, so hot keys
// are still seen at the step due when they come and no pause spins.
#include <cstdint>
#include <functional>

namespace lumo {

class Runtime;

inline constexpr std::int64_t kPauseStepUs = 20;         // one busy_pause step
inline constexpr std::int64_t kCalibrationPassUs = 100;  // one pass of the intro's count
inline constexpr std::int64_t kPacingBatchUs = 4000;     // how often a pause wakes up
inline constexpr std::int64_t kUnlimitedSteps = INT64_MAX;

// Runs step(i) for i = 1, 2, ... each at its time (start + (i-1) * slice_us),
// until step returns false or max_steps steps have run; then waits out the
// last step's slice. Returns the number of steps run. Every step is
// preceded by the between-steps poll of the runtime.
std::int64_t run_paced_steps(Runtime& rt, std::int64_t slice_us, std::int64_t max_steps,
                             const std::function<bool()>& step);

// Whole seconds of a clock reading, as the day's count (0 to 86399): the
// intro and the exit compare these, so a target past midnight is still met.
int whole_second_of_day(double clock_seconds);

}  // namespace lumo
