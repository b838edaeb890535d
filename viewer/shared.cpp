// The routines every screen shares: centred text and the counted pause.
#include <algorithm>
#include <cmath>

#include "viewer/flow.h"
#include "viewer/pacing.h"

namespace lumo {

std::int64_t run_paced_steps(Runtime& rt, std::int64_t slice_us, std::int64_t max_steps,
                             const std::function<bool()>& step) {
  const std::int64_t start_us = rt.now_us();
  // The time the last step is due; a count without limit has none.
  const std::int64_t last_us = max_steps >= (Host::kForever - start_us) / slice_us
                                   ? Host::kForever
                                   : start_us + max_steps * slice_us;
  std::int64_t done = 0;
  bool going = max_steps > 0;
  while (going) {
    const std::int64_t now_us = rt.now_us();
    const std::int64_t due = std::min(max_steps, (now_us - start_us) / slice_us + 1);
    while (going && done < due) {
      rt.step();
      ++done;
      going = step() && done < max_steps;
    }
    // A counted pause sleeps to its end; a key wakes it, so a hot key is
    // still handed over at the step that is due then. A count without
    // limit looks at the clock every batch.
    if (going && last_us != Host::kForever) rt.sleep_until_or_key(last_us);
    if (going && last_us == Host::kForever) rt.sleep_until(now_us + kPacingBatchUs);
  }
  const std::int64_t end_us = start_us + done * slice_us;
  while (rt.now_us() < end_us) rt.sleep_until(end_us);
  return done;
}

int whole_second_of_day(double clock_seconds) {
  const auto whole = static_cast<std::int64_t>(std::floor(clock_seconds));
  return static_cast<int>(((whole % 86400) + 86400) % 86400);
}

void print_centred(Viewer& v, float row, std::string_view text) {
  const float length = static_cast<float>(text.size());
  const float column = 38.0f - length / 3.0f;
  v.rt.set_cursor(whole(row), whole(column));
  v.rt.print_text(text);
}

void busy_pause(Viewer& v, float count) {
  // The count is taken once; a count below 1 gives no step, n gives n.
  if (!(count >= 1.0f)) return;
  const auto steps = static_cast<std::int64_t>(std::floor(count));
  run_paced_steps(v.rt, kPauseStepUs, steps, [] { return true; });
}

}  // namespace lumo
