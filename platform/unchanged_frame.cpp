/*
 * Remembers the inputs of the last settled frame so that a repeat can be recognised. holds()
 * stores the new inputs in next_ and drawn() then keeps or drops them, so they are called in that
 * order.
 */
#include "platform/unchanged_frame.h"

#include "platform/vga_picture.h"

namespace lumo {

bool UnchangedFrame::holds(const Display& display, VgaPhase phase, Attention attention) {
  // The cells' blinking is looked for once a generation.
  if (!next_known_ || next_.display != &display || next_.generation != display.generation()) {
    next_.display = &display;
    next_.generation = display.generation();
    next_.blinking = VgaPicture::has_blinking_cells(display);
    next_known_ = true;
  }
  next_.phase = VgaPhase{phase.blink_lit || !next_.blinking, phase.cursor_lit};
  next_.attention = attention;
  return settled_ == next_;
}

void UnchangedFrame::drawn(bool settled) {
  if (settled) settled_ = next_;
  else settled_.reset();
}

}  // namespace lumo
