#pragma once
// The VGA blinked the cursor and the blinking cells by itself; an X server
// can too. The window's pixels in each blink phase go to the server once, as
// pixmaps, and the Present extension shows each at the frame of the display
// in which its phase edge falls. A program waiting for a key then sleeps
// through the blink instead of waking for every edge.
//
// It speaks to the server on a connection of its own, apart from SDL's
// event loop. The presentations go to a child window over the blinking
// rectangle: destroying that window cancels whatever is still queued.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vga_picture.h"

namespace lumo {

// The display's frame counter (MSC) against the monotonic clock, as the
// server's own counts showed it.
struct FrameClock {
  std::uint64_t msc = 0;  // a count the server gave ...
  std::int64_t ust = 0;   // ... and its time, in monotonic microseconds
  double interval_us = 0;
  std::uint64_t msc_at(std::int64_t us) const;
};

// A phase edge of the VGA and the display frame it is shown in.
struct PhaseEdge {
  std::int64_t at_us = 0;
  std::uint64_t msc = 0;
  VgaPhase phase;  // the phase from the edge on
};

// The edges after from_us up to until_us. Two edges in one display frame
// (a display slower than the blink) make one: the later phase.
std::vector<PhaseEdge> phase_edges(const FrameClock& clock, std::int64_t from_us, std::int64_t until_us);

// 0-3, an index for the four combinations of the two blink phases.
constexpr int phase_index(VgaPhase phase) { return (phase.blink_lit ? 2 : 0) + (phase.cursor_lit ? 1 : 0); }

// A rectangle of window pixels in each of the four phases, at phase_index,
// w * h pixels each in the window's 32-bit pixel format.
struct BlinkPictures {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  std::array<std::vector<std::uint32_t>, 4> phases;
};

class ServerBlink {
 public:
  // Null unless the window is on an X server with the Present extension and
  // in a visual of 32-bit pixels.
  static std::unique_ptr<ServerBlink> open(SDL_Window* window);
  ~ServerBlink();
  ServerBlink(const ServerBlink&) = delete;
  ServerBlink& operator=(const ServerBlink&) = delete;

  // True once the display's frame clock is known. Learning it takes about
  // half a second of the server's answers after the first call; the calls
  // only look at what has come, they never wait.
  bool ready(std::int64_t now_us);
  bool running() const { return child_ != 0; }
  // From now on the server shows the pictures at the phase edges.
  void start(const BlinkPictures& pictures, std::int64_t now_us);
  // When the queue needs more (top_up), as long as it runs.
  std::int64_t top_up_due_us() const;
  void top_up(std::int64_t now_us);
  // Shows the phase of now at once: after an expose, the child's content
  // is gone until the next edge.
  void refresh(std::int64_t now_us);
  // Cancels every queued presentation; once this returns, drawing into the
  // window on another connection is no longer covered by the child.
  void stop();

 private:
  struct X;
  explicit ServerBlink(std::unique_ptr<X> x);
  void take_answers(std::int64_t now_us);
  void ask_frame(std::uint64_t target_msc, std::int64_t now_us);
  void queue(std::int64_t from_us, std::int64_t until_us);

  std::unique_ptr<X> x_;
  unsigned long child_ = 0;  // the child window, 0 while not running
  unsigned child_w_ = 0;
  unsigned child_h_ = 0;
  std::array<unsigned long, 4> pixmaps_{};
  FrameClock clock_;
  bool clock_known_ = false;
  bool have_sample_ = false;  // clock_.msc/ust hold a count, interval unknown yet
  bool asked_ = false;        // a count is on its way
  std::int64_t asked_us_ = 0;
  bool refused_ = false;  // the counts are of no use (another clock), or the server refused a request
  std::int64_t queued_until_us_ = 0;
  std::uint32_t serial_ = 0;
};

}  // namespace lumo
