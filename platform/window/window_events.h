#pragma once
// What the window does with each of SDL's events, SDL's video apart: the
// keys it gives the PC's keyboard and what the host must then do to its
// window (lay the picture out again, redraw, go full screen, hang up). The
// host applies the reaction; nothing here calls into SDL.
#include <SDL_events.h>

#include <vector>

#include "platform/blink_schedule.h"
#include "platform/pc_keys.h"

namespace lumo {

// What one event leaves for the next.
struct WindowEventState {
  bool keyboard = false;  // a keyboard is attached: key and text events are taken
  Attention attention;
  char32_t keypad_text = 0;  // the character a keypad key gave, whose text input follows
};

struct WindowReaction {
  std::vector<PcKeyPress> presses;  // for the PC's keyboard in order, Ctrl-C's interrupt among them
  bool hang_up = false;             // the window was closed
  bool lay_out = false;             // the window's surface is new or of a new size
  bool redraw_whole = false;
  bool toggle_full_screen = false;  // Alt+Enter
  bool toggle_aspect = false;       // Alt+A: square pixels, or the monitor's
  bool attention_changed = false;   // state.attention is new: the server's blink stops
  bool events_may_wait = false;     // the window manager may answer a key: SDL's queue is read
  bool operator==(const WindowReaction&) const = default;
};

// held: the modifiers down as the event is taken (SDL_GetModState()). Text
// typed with Ctrl or Alt held is the key event's, not the PC's.
WindowReaction react_to_event(const SDL_Event& event, Uint16 held, WindowEventState& state);

}  // namespace lumo
