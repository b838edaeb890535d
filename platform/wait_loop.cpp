/*
 * Both waits are built from the hooks a host overrides, and each reads the clock again after a
 * sleep, since input can end one early.
 */
#include "platform/wait_loop.h"

#include "platform/keyboard.h"

namespace lumo {

void WaitLoopHost::attach(Display& display, Keyboard& keyboard) {
  display_ = &display;
  keyboard_ = &keyboard;
}

void WaitLoopHost::frame(std::int64_t due_us) {
  if (!taking_input()) {
    pause_until(due_us);
    present();
    return;
  }
  take_input();
  while (now_us() < due_us) {
    sleep_until(due_us, WaitReason::pause);
    take_input();
  }
  present();
}

void WaitLoopHost::wait(std::int64_t deadline_us, WaitReason reason) {
  if (!taking_input()) {
    if (deadline_us != kForever) pause_until(deadline_us);
    return;
  }
  // Taken before the first take_input(), so a press that leaves has_key() false still ends the
  // wait.
  const std::uint64_t presses_before = keyboard_->presses();
  for (;;) {
    take_input();
    present();
    if (keyboard_->has_key() || keyboard_->presses() != presses_before) return;
    const std::int64_t now = now_us();
    if (now >= deadline_us) return;
    sleep_until(wake_us(deadline_us, now, reason), reason);
  }
}

bool WaitLoopHost::beep_turn() {
  const std::int64_t now = now_us();
  // A refused beep leaves last_beep_us_ alone: of beeps at 0, 150 and 210 ms, the first and third
  // sound.
  if (now - last_beep_us_ < kBeepGapUs) return false;
  last_beep_us_ = now;
  return true;
}

}  // namespace lumo
