#pragma once
// A host without a terminal: a fake clock that moves only when the program
// waits, and a callback where a test (or dosrun) feeds keys and looks at the
// screen.
#include <functional>
#include <stdexcept>

#include "platform/host.h"

namespace lumo {

// Thrown by wait() when the program waits for a key and nobody will ever
// give one: the end of a scripted run.
struct ScriptEnded : std::runtime_error {
  ScriptEnded() : std::runtime_error("the scripted keyboard has no more keys") {}
};

class HeadlessHost : public Host {
 public:
  // Called from wait() while the keyboard is empty. It may press keys, set
  // the clock, look at the display, or throw to end the run. When it presses
  // nothing, a key wait with no deadline ends the run (ScriptEnded) and any
  // other wait moves the fake clock on to its deadline. Without a hook, every
  // key wait ends the run.
  using IdleHook = std::function<void(WaitReason reason, std::int64_t deadline_us)>;
  // Called at every present (each wait, each frame of work) with the fake
  // clock's time: a test that records the frames the reader would see.
  using PresentHook = std::function<void(const Display& display, std::int64_t now_us)>;

  void attach(Display& display, Keyboard& keyboard) override;
  void present() override;
  // Moves the fake clock on to due_us and presents.
  void frame(std::int64_t due_us) override;
  void wait(std::int64_t deadline_us, WaitReason reason) override;
  std::int64_t now_us() override { return now_us_; }
  double clock_seconds() override;
  void beep() override { ++beeps_; }
  // The silent sound, unless a test gave a device (set_sound).
  std::unique_ptr<SoundOut> open_sound(const SoundRequest& request) override {
    return sound_ ? sound_(request) : silent_sound();
  }

  // Where the module player's sound goes: a test that listens to what is played.
  using SoundMaker = std::function<std::unique_ptr<SoundOut>(const SoundRequest& request)>;
  void set_sound(SoundMaker maker) { sound_ = std::move(maker); }
  void set_idle_hook(IdleHook hook) { idle_hook_ = std::move(hook); }
  void set_present_hook(PresentHook hook) { present_hook_ = std::move(hook); }
  // Moves the fake clock forwards.
  void advance_us(std::int64_t us) { now_us_ += us; }
  // Sets the time of day the DOS clock shows now (seconds since midnight).
  void set_time_of_day(double seconds);
  // A function of the monotonic time that replaces the time of day, for
  // tests that script the clock reading by reading.
  void set_clock_source(std::function<double()> source) { clock_source_ = std::move(source); }

  int beeps() const { return beeps_; }
  std::uint64_t presents() const { return presents_; }
  std::uint64_t frames() const { return frames_; }
  Display* display() const { return display_; }
  Keyboard* keyboard() const { return keyboard_; }

 private:
  Display* display_ = nullptr;
  Keyboard* keyboard_ = nullptr;
  IdleHook idle_hook_;
  PresentHook present_hook_;
  std::function<double()> clock_source_;
  SoundMaker sound_;
  std::int64_t now_us_ = 0;
  double time_of_day_at_zero_ = 12 * 3600.0;  // noon, far from midnight
  int beeps_ = 0;
  std::uint64_t presents_ = 0;
  std::uint64_t frames_ = 0;
};

}  // namespace lumo
