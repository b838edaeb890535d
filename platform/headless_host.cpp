/*
 * Runs a program against a simulated clock. Waits and frames both present the display and may move
 * the time on, and the DOS clock is derived from that time unless a source replaces it.
 */
#include "platform/headless_host.h"

#include <cmath>

#include "platform/keyboard.h"

namespace lumo {

// Wraps into one day, then drops the unfinished tick: 1.0 s is 18 whole ticks, about 0.9887 s,
// reported as 0.98.
double dos_clock_from_seconds(double seconds) {
  seconds = std::fmod(seconds, 86400.0);
  if (seconds < 0) seconds += 86400.0;
  const double ticks = std::floor(seconds * kTicksPerSecond);
  return std::floor(ticks / kTicksPerSecond * 100.0) / 100.0;
}

void HeadlessHost::attach(Display& display, Keyboard& keyboard) {
  display_ = &display;
  keyboard_ = &keyboard;
}

void HeadlessHost::present() {
  ++presents_;
  if (present_hook_ && display_ != nullptr) present_hook_(*display_, now_us_);
}

void HeadlessHost::frame(std::int64_t due_us) {
  ++frames_;
  if (due_us > now_us_) now_us_ = due_us;
  present();
}

void HeadlessHost::wait(std::int64_t deadline_us, WaitReason reason) {
  present();
  if (keyboard_ != nullptr && keyboard_->has_key()) return;
  const std::uint64_t before = keyboard_ != nullptr ? keyboard_->presses() : 0;
  if (!idle_hook_ && reason == WaitReason::key) throw ScriptEnded();
  if (idle_hook_) idle_hook_(reason, deadline_us);
  // Compares counts, so a key the hook pressed ends the wait before the clock moves.
  if (keyboard_ != nullptr && keyboard_->presses() != before) return;
  if (deadline_us == kForever) {
    if (reason == WaitReason::key) throw ScriptEnded();
    return;
  }
  if (deadline_us > now_us_) now_us_ = deadline_us;
}

double HeadlessHost::clock_seconds() {
  if (clock_source_) return clock_source_();
  return dos_clock_from_seconds(time_of_day_at_zero_ + static_cast<double>(now_us_) / 1e6);
}

void HeadlessHost::set_time_of_day(double seconds) {
  // Stores the offset from time zero, possibly negative; dos_clock_from_seconds wraps that.
  time_of_day_at_zero_ = seconds - static_cast<double>(now_us_) / 1e6;
}

}  // namespace lumo
