// The intro: failures are routed to the exit from here on, the ANSI driver
// is loaded, and behind the first art screen the speed of the machine is
// measured into delay_factor.
#include <cmath>

#include "viewer/flow.h"
#include "viewer/pacing.h"

namespace lumo {
namespace {

// Counts passes until the clock's whole-second count has gone up by two
// from the start reading. The count is raised before each comparison, and
// the test is for equality, as the original loop did; seconds are compared
// within the day, so a start just before midnight still meets its target.
float count_calibration_passes(Viewer& v) {
  Runtime& rt = v.rt;
  float calib_count = 1;
  v.state.clock_start = static_cast<float>(rt.clock_seconds());
  const int target = whole_second_of_day(std::floor(v.state.clock_start) + 2);
  run_paced_steps(rt, kCalibrationPassUs, kUnlimitedSteps, [&] {
    calib_count += 1;
    return whole_second_of_day(rt.clock_seconds()) != target;
  });
  return calib_count;
}

}  // namespace

ScreenId play_intro(Viewer& v) {
  Runtime& rt = v.rt;
  rt.set_colour(std::nullopt, 0);
  rt.trap_errors([&v] { exit_sequence(v); });
  rt.run_command("ansi.com /q");
  rt.clear_window();
  rt.run_command("type start1.ans");
  float calib_count = count_calibration_passes(v);
  calib_count = calib_count / 280;
  v.state.delay_factor = std::floor(calib_count);
  rt.run_command("type start1.cls");
  rt.clear_window();
  rt.run_command("type backg.ans");
  return ScreenId::enter_menu1;
}

}  // namespace lumo
