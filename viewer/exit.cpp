// The single way out: the marker sweep, a hold to the next whole second, the
// closing art, the driver unloaded, the data directory removed, the
// sign-off, the end.
#include <cmath>

#include "services/issue_unpack.h"
#include "viewer/flow.h"
#include "viewer/pacing.h"

namespace lumo {
namespace {

constexpr std::int64_t kHoldPollUs = 5000;

// Polls until the whole second of a fresh reading is one more than the
// start's (compared within the day, so the hold ends across midnight too).
void hold_to_next_second(Viewer& v) {
  Runtime& rt = v.rt;
  v.state.clock_start = static_cast<float>(rt.clock_seconds());
  const int target = whole_second_of_day(std::floor(v.state.clock_start) + 1);
  for (;;) {
    rt.step();
    if (whole_second_of_day(rt.clock_seconds()) == target) return;
    rt.sleep_until(rt.now_us() + kHoldPollUs);
  }
}

void clean_up_and_end(Viewer& v) {
  Runtime& rt = v.rt;
  rt.set_text_window(1, 25);
  hold_to_next_second(v);
  rt.run_command("mode co80");
  rt.clear_window();
  rt.run_command("type end.ans");
  rt.run_command("ansi.com /U ");
  if (prepare_clean_up(rt)) {
    rt.run_command("cd ..");
    rt.run_command("copy .\\data\\dk.exe >nul ");
    rt.run_command("dk data >nul:");
    rt.run_command("del dk.exe >nul");
  }
  rt.run_command("kvx.com");
  // When dk.exe could not do its work (no archive, so no dk.exe), the
  // directory this run made would stay behind: it goes all the same.
  rt.data_directory().remove();
}

}  // namespace

ScreenId exit_sequence(Viewer& v) {
  try {
    sweep_markers(v);
  } catch (const Failure&) {
    // Reached by the failure route after open_frame, the markers' row (20)
    // lies below the window and the first cursor move fails: that sweep
    // draws nothing, and the clean-up goes on all the same.
  }
  try {
    clean_up_and_end(v);
  } catch (const Failure& failure) {
    v.rt.report_failure(failure);
  }
  v.rt.end_program();
}

}  // namespace lumo
