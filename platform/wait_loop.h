#pragma once
// The one wait of the hosts on a real clock (the terminal, the window, the
// page): take in the input, present, return on a key or at the deadline,
// else sleep until the earlier of the deadline and the next blink edge, and
// again. A host says only how it takes input, when the screen next needs
// it, and how it sleeps.
#include <cstdint>

#include "platform/host.h"

namespace lumo {

class WaitLoopHost : public Host {
 public:
  void attach(Display& display, Keyboard& keyboard) override;
  // Takes in input until the clock reaches due_us, then presents.
  void frame(std::int64_t due_us) final;
  void wait(std::int64_t deadline_us, WaitReason reason) final;

 protected:
  // Keys have somewhere to go: a wait takes input. Otherwise it is the time alone.
  virtual bool taking_input() const { return keyboard_ != nullptr; }
  // Sleeps until the monotonic clock reaches until_us, taking nothing in.
  virtual void pause_until(std::int64_t until_us) = 0;
  // Takes in what has arrived, without sleeping: keys reach the keyboard;
  // throws Interrupted (Ctrl-C, a stop signal, the screen gone).
  virtual void take_input() = 0;
  // Before a sleep in a wait until deadline_us (now is past the present):
  // the time the screen next needs the host, at the latest the deadline.
  // The host may do its idle work here (hand the blink over, show text).
  virtual std::int64_t wake_us(std::int64_t deadline_us, std::int64_t now, WaitReason reason) = 0;
  // Sleeps until wake_us (kForever: no limit), or until input or a signal
  // comes; may take the input in. A frame's sleep is a pause.
  virtual void sleep_until(std::int64_t wake_us, WaitReason reason) = 0;

  // At most one beep in kBeepGapUs: true when this one may sound.
  bool beep_turn();

  Display* display_ = nullptr;
  Keyboard* keyboard_ = nullptr;

 private:
  static constexpr std::int64_t kBeepGapUs = 200'000;
  std::int64_t last_beep_us_ = -kBeepGapUs;
};

}  // namespace lumo
