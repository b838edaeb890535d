#pragma once
// Whether a renderer's next frame may return at once, without comparing the
// display with what it shows. A frame follows from the display (its
// generation rises with every change of cells, cursor, font, blinking, mode,
// mode 13h's pixels and the DAC), the phase it is drawn in and the reader's
// attention; the renderer's own state (the terminal's size, what it shows)
// it forgets on its own invalidate. When all of these are as at the last
// frame that left nothing more to send, the next frame sends nothing either:
// an idle wake then costs a few comparisons, not a pass over 2000 cells. The
// blink phase counts only while some cell blinks: elsewhere its edges change
// nothing.
#include <cstdint>
#include <optional>

#include "platform/blink_schedule.h"
#include "platform/display.h"

namespace lumo {

class UnchangedFrame {
 public:
  // Takes the next frame's inputs; true when they are those of the last
  // settled frame, so the frame can send nothing.
  bool holds(const Display& display, VgaPhase phase, Attention attention);
  // After the frame of holds()'s inputs: settled when another frame of them
  // would send nothing (it sent everything the display needs).
  void drawn(bool settled);
  // What the terminal shows is unknown: the next frame compares.
  void forget() { settled_.reset(); }

 private:
  struct Inputs {
    const Display* display = nullptr;
    std::uint64_t generation = 0;
    bool blinking = false;
    VgaPhase phase;  // blink_lit only while some cell blinks
    Attention attention;
    bool operator==(const Inputs&) const = default;
  };
  Inputs next_;
  bool next_known_ = false;
  std::optional<Inputs> settled_;
};

}  // namespace lumo
