#pragma once
// The seam between the emulated PC and the world around it: the real
// terminal and clock for the programs, a script and a fake clock in tests.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "platform/sound_out.h"

namespace lumo {

class Display;
class Keyboard;

// Thrown out of wait() by a real terminal when the reader asked to stop:
// Ctrl-C, SIGINT, SIGTERM, SIGHUP or SIGQUIT. main() cleans up and leaves.
struct Interrupted {
  int signal = 0;  // 0 for Ctrl-C typed as a key

  // As a shell reports it: 130 for Ctrl-C, 128 + the signal otherwise.
  int exit_code() const { return signal == 0 ? 130 : 128 + signal; }
};

enum class WaitReason {
  key,    // a key poll found the queue empty
  pause,  // a pause, a clock wait or an animation step is waiting for its time
};

class Host {
 public:
  static constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();

  virtual ~Host() = default;

  // Opening and closing, once each, around a run (run_on_host,
  // platform/run_on_host.h): enter() makes the host ready to show the
  // display (a window opened, the terminal in raw mode on its alternate
  // screen) or says why it cannot; leave() gives the screen back, keeping
  // final_screen where the host can (above the shell's prompt, on the
  // canvas). leave() is safe to call twice. A host with nothing to open
  // keeps these.
  virtual std::optional<std::string> enter(const char* /*title*/) { return std::nullopt; }
  virtual void leave(const Display* /*final_screen*/ = nullptr) {}

  // Machine calls this once: what the host shows and where its keys go.
  virtual void attach(Display& display, Keyboard& keyboard) = 0;

  // Shows what the display holds now (a real terminal gets the changed cells).
  virtual void present() = 0;

  // The emulated PC is busy with work, and due_us (host time) is the first
  // frame of the VGA's 70 a second that the work passes, or the work's end
  // before the program waits (WorkClock, platform/work_clock.h): return once
  // the clock has reached due_us, with the display as it stands presented
  // as the picture of that moment. A real host sleeps until then, which
  // keeps the PC's pace; a fake clock just moves on. Keys typed meanwhile
  // reach the keyboard but do not end it early; a real terminal throws
  // Interrupted as wait() does.
  virtual void frame(std::int64_t due_us) = 0;

  // Presents the display, then waits until a key event has reached the
  // keyboard or until the monotonic clock reaches deadline_us, whichever is
  // first. Never spins. Returns at once when input is already waiting.
  virtual void wait(std::int64_t deadline_us, WaitReason reason) = 0;

  // Called at every step boundary of a program. A host that cannot show the
  // display now (a terminal too small for it) returns only once it can:
  // meanwhile nothing advances, its clocks stand still and keys typed wait
  // for later. Ctrl-C and the stop signals still end the wait.
  virtual void hold_while_unseen() {}

  // Monotonic time in microseconds.
  virtual std::int64_t now_us() = 0;

  // The DOS clock: seconds since midnight in hundredths, moving in timer
  // ticks of about 1/18.2 s; 0 at midnight.
  virtual double clock_seconds() = 0;

  virtual void beep() = 0;

  // The module player's sound for one tune: the host's device, or the
  // silent one where the host has none or it cannot be opened.
  virtual std::unique_ptr<SoundOut> open_sound(const SoundRequest& /*request*/) { return silent_sound(); }

  // Around a wait for any key (Shift too): terminals that can report a lone
  // modifier are asked to while it lasts.
  virtual void begin_any_key_wait() {}
  virtual void end_any_key_wait() {}
};

// A host made, or why none could be.
struct MadeHost {
  std::unique_ptr<Host> host;
  std::string problem;
};

// Timer ticks per second of the PC clock (1193182 Hz / 65536).
inline constexpr double kTicksPerSecond = 1193182.0 / 65536.0;

// Seconds since midnight as the DOS clock reports them: whole timer ticks,
// rounded down to hundredths.
double dos_clock_from_seconds(double seconds_since_midnight);

}  // namespace lumo
