#include "platform/work_clock.h"

#include <cstdlib>
#include <limits>
#include <string_view>

#include "platform/host.h"

namespace lumo {
namespace {

std::int64_t host_now_ns(Host& host) { return host.now_us() * 1000; }
std::int64_t us_rounded_up(std::int64_t ns) { return (ns + 999) / 1000; }

}  // namespace

bool fast_by_environment() {
  const char* value = std::getenv(kFastVariable);
  return value != nullptr && std::string_view(value) != "" && std::string_view(value) != "0";
}

void WorkClock::catch_up() {
  const std::int64_t now_ns = host_now_ns(host_);
  // Within the microsecond a frame's due time was rounded up to, the work goes on.
  if (now_ns < work_end_ns_ + 1000) return;
  // The PC was idle (waiting, or the host was slower than the work's pace):
  // the work starts now, and the next frame is the next one of the grid.
  work_end_ns_ = now_ns;
  next_frame_ns_ = (now_ns / kFrameNs + 1) * kFrameNs;
}

void WorkClock::spend(std::int64_t ns) {
  if (instant_ || ns <= 0) return;
  catch_up();
  work_end_ns_ += ns;
  if (work_end_ns_ < next_frame_ns_) return;
  // The first frame the work passes shows the display as it stands: what
  // was drawn before a long piece of work (a program's start) is seen then,
  // not when the work ends. The rest of the work takes its time at the next
  // frame it passes, or before the next wait (settle).
  const std::int64_t frame_ns = next_frame_ns_;
  next_frame_ns_ = (work_end_ns_ / kFrameNs + 1) * kFrameNs;
  host_.frame(us_rounded_up(frame_ns));
}

std::size_t WorkClock::fit_before_frame(std::int64_t ns_each) {
  if (instant_ || ns_each <= 0) return std::numeric_limits<std::size_t>::max();
  catch_up();
  const std::int64_t left_ns = next_frame_ns_ - work_end_ns_;
  const std::int64_t pieces = (left_ns + ns_each - 1) / ns_each;
  return pieces < 1 ? 1 : static_cast<std::size_t>(pieces);
}

void WorkClock::settle() {
  if (instant_) return;
  if (work_end_ns_ > host_now_ns(host_)) host_.frame(us_rounded_up(work_end_ns_));
}

}  // namespace lumo
