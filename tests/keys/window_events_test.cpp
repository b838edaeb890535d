// What the window does with SDL's events, one event at a time from a known
// state: the presses for the PC and what the host must do to its window.
// (tests/e2e_window/keys_test.cpp types the common keys into a real window.)
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/window/window_events.h"

namespace lumo {
namespace {

// Value-initialising the union zeroes every field not set here, so the defaults give a fresh press
// with no modifiers. The modifiers stored here belong to the key event itself; the ones a text
// event is judged by come from the table's separate held column.
SDL_Event key_down(SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  event.key.repeat = repeat;
  return event;
}

// Copies one byte less than the array holds, so the last byte keeps its zero from the
// initialisation and the text always ends. Longer text would be cut at that byte, even in the
// middle of a UTF-8 character.
SDL_Event text(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  return event;
}

// Takes a plain number rather than SDL's enumeration, so the table can also send a value such as
// 200. The two data values carry a size for resize events and a position for moves, and may be
// negative.
SDL_Event window(Uint8 what, Sint32 data1 = 0, Sint32 data2 = 0) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = what;
  event.window.data1 = data1;
  event.window.data2 = data2;
  return event;
}

SDL_Event of_type(Uint32 type) {
  SDL_Event event{};
  event.type = type;
  return event;
}

PcKeyPress pressed(std::uint8_t ch, std::uint8_t scan) { return PcKeyPress{PcKeyPress::Kind::key, Key{ch, scan}}; }

// Key-down rows pass true when the window has a keyboard, even if nothing is pressed, because
// events_may_wait is expected of them; text rows leave it false.
WindowReaction presses(std::vector<PcKeyPress> keys, bool from_key_event = false) {
  WindowReaction reaction;
  reaction.presses = std::move(keys);
  reaction.events_may_wait = from_key_event;
  return reaction;
}

WindowReaction key_only() { return presses({}, true); }

WindowReaction hang_up() {
  WindowReaction reaction;
  reaction.hang_up = true;
  return reaction;
}

// Both kinds draw the whole window again. Only a changed size or a changed picture shape also
// needs a new layout, so an exposed window expects false here.
WindowReaction redraw(bool lay_out) {
  WindowReaction reaction;
  reaction.lay_out = lay_out;
  reaction.redraw_whole = true;
  return reaction;
}

WindowReaction attention_changed() {
  WindowReaction reaction;
  reaction.attention_changed = true;
  return reaction;
}

// Both toggles change how the picture sits in the window, so a new layout and a whole redraw are
// expected along with the toggle. The chord comes from a key press, hence events_may_wait, and it
// sends no press to the PC.
WindowReaction alt_chord(bool full_screen) {
  WindowReaction reaction = redraw(true);
  (full_screen ? reaction.toggle_full_screen : reaction.toggle_aspect) = true;
  reaction.events_may_wait = true;
  return reaction;
}

// Builds the text for a failed row: the number of presses, each as kind/character/scan code in
// decimal, then the names of the flags that are set. Keypad 5 ends in "/53/76 events_may_wait",
// from '5' and 0x4C.
std::string describe(const WindowReaction& r) {
  std::string out = std::to_string(r.presses.size()) + " presses:";
  for (const PcKeyPress& press : r.presses) {
    out += " " + std::to_string(static_cast<int>(press.kind)) + "/" + std::to_string(press.key.ch) + "/" +
           std::to_string(press.key.scan);
  }
  // A new flag in WindowReaction needs an entry here too, or a failure caused by it prints a
  // description that doesn't show the difference.
  const std::pair<bool, const char*> flags[] = {{r.hang_up, "hang_up"},
                                                {r.lay_out, "lay_out"},
                                                {r.redraw_whole, "redraw_whole"},
                                                {r.toggle_full_screen, "toggle_full_screen"},
                                                {r.toggle_aspect, "toggle_aspect"},
                                                {r.attention_changed, "attention_changed"},
                                                {r.events_may_wait, "events_may_wait"}};
  for (const auto& [set, name] : flags) {
    if (set) out += std::string(" ") + name;
  }
  return out;
}

// Rows don't depend on each other: each starts from its own state, so one can be added, moved or
// removed freely.
TEST(WindowEvents, EachEventFromAKnownState) {
  // The values are keyboard, then attention as focused and visible, then keypad_text. The other
  // states differ from this one in a single value.
  const WindowEventState typing{true, {true, true}, 0};
  // A keypad digit is pressed from its key event, which alone gives the keypad scan code. SDL then
  // sends the same digit as text, so the state remembers it and the text can be dropped instead of
  // typing the digit twice.
  const WindowEventState after_keypad_five{true, {true, true}, U'5'};
  const WindowEventState no_keyboard{false, {true, true}, 0};
  const WindowEventState unfocused{true, {false, true}, 0};
  const WindowEventState minimised{true, {true, false}, 0};
  SDL_Event unended = text("");
  std::memset(unended.text.text, 'x', sizeof unended.text.text);  // and the event's bytes past it not NUL:
  // The fill starts after the text array, so the event's type stays intact. A reader that runs
  // past the array meets y's and produces extra presses, where zeroes would have stopped it
  // unnoticed.
  std::memset(reinterpret_cast<char*>(&unended) + offsetof(SDL_TextInputEvent, text) + sizeof unended.text.text, 'y',
              sizeof(SDL_Event) - offsetof(SDL_TextInputEvent, text) - sizeof unended.text.text);
  struct Case {
    const char* name;
    WindowEventState before;
    SDL_Event event;
    // The modifiers down when the event arrives, handed over separately because SDL's text events
    // carry none. With Ctrl held, the text is ignored since the key event already covers it;
    // KMOD_MODE alone lets the '@' through.
    Uint16 held;
    WindowReaction reaction;
    // Equals the state before, except where a keypad digit is remembered or used up, or where
    // focus or visibility really changes.
    WindowEventState after;
  };
  // The text "a5" after keypad 5 types only the 'a': the remembered digit is taken out of the text
  // and then forgotten. The invalid UTF-8 is written as two literals because "\xFFb" would be read
  // as one hex escape; its stray byte and its unfinished last character give nothing, while 'a'
  // and 'b' still arrive.
  const Case kCases[] = {
      {"keypad digit: its own scan code", typing, key_down(SDLK_KP_5, KMOD_NUM), 0, presses({pressed('5', 0x4C)}, true),
       after_keypad_five},
      {"the keypad digit's text is taken", after_keypad_five, text("5"), 0, {}, typing},
      {"other text after a keypad digit", after_keypad_five, text("a5"), 0, presses({pressed('a', 0x1E)}), typing},
      {"keypad without Num Lock: a cursor key", typing, key_down(SDLK_KP_8), 0, presses({pressed(0, 0x48)}, true),
       typing},
      {"text with Ctrl held is the key event's", typing, text("x"), KMOD_LCTRL, {}, typing},
      {"text with AltGr's mode alone types", typing, text("@"), KMOD_MODE, presses({pressed('@', 0x03)}), typing},
      {"invalid UTF-8 is skipped, not what follows", typing,
       text("a\xFF"
            "b\xE2\x96"),
       0, presses({pressed('a', 0x1E), pressed('b', 0x30)}), typing},
      {"a character outside code page 437 types nothing", typing, text("\xE2\x82\xAC"), 0, {}, typing},
      {"text without an end stops at the array's", typing, unended, 0,
       presses(std::vector<PcKeyPress>(sizeof unended.text.text, pressed('x', 0x2D))), typing},
      {"Ctrl-C is the interrupt", typing, key_down(SDLK_c, KMOD_RCTRL), 0,
       presses({PcKeyPress{PcKeyPress::Kind::interrupt, {}}}, true), typing},
      {"a held Shift's repeat presses nothing", typing, key_down(SDLK_LSHIFT, KMOD_LSHIFT, 1), 0, key_only(), typing},
      {"a held arrow repeats", typing, key_down(SDLK_DOWN, KMOD_NONE, 1), 0, presses({pressed(0, 0x50)}, true), typing},
      {"Alt+Enter: full screen", typing, key_down(SDLK_RETURN, KMOD_RALT), 0, alt_chord(true), typing},
      {"Alt+keypad Enter: full screen", typing, key_down(SDLK_KP_ENTER, KMOD_LALT), 0, alt_chord(true), typing},
      {"Alt+Enter held: once only", typing, key_down(SDLK_RETURN, KMOD_LALT, 1), 0, key_only(), typing},
      {"Alt+A: square pixels", typing, key_down(SDLK_a, KMOD_LALT | KMOD_LSHIFT), 0, alt_chord(false), typing},
      {"no keyboard: keys are dropped", no_keyboard, key_down(SDLK_UP), 0, {}, no_keyboard},
      {"no keyboard: text is dropped", no_keyboard, text("a"), 0, {}, no_keyboard},
      {"no keyboard: closing still hangs up", no_keyboard, window(SDL_WINDOWEVENT_CLOSE), 0, hang_up(), no_keyboard},
      {"quit hangs up", typing, of_type(SDL_QUIT), 0, hang_up(), typing},
      {"a key's release does nothing", typing, of_type(SDL_KEYUP), 0, {}, typing},
      {"resized: laid out again", typing, window(SDL_WINDOWEVENT_RESIZED, 1440, 1080), 0, redraw(true), typing},
      {"size changed to nothing: laid out again", typing, window(SDL_WINDOWEVENT_SIZE_CHANGED, 0, -5), 0, redraw(true),
       typing},
      {"exposed: drawn whole", typing, window(SDL_WINDOWEVENT_EXPOSED), 0, redraw(false), typing},
      {"moved: nothing", typing, window(SDL_WINDOWEVENT_MOVED, -100, 50), 0, {}, typing},
      {"focus lost", typing, window(SDL_WINDOWEVENT_FOCUS_LOST), 0, attention_changed(), unfocused},
      {"focus lost twice: no change", unfocused, window(SDL_WINDOWEVENT_FOCUS_LOST), 0, {}, unfocused},
      {"focus gained", unfocused, window(SDL_WINDOWEVENT_FOCUS_GAINED), 0, attention_changed(), typing},
      {"minimised", typing, window(SDL_WINDOWEVENT_MINIMIZED), 0, attention_changed(), minimised},
      {"hidden while minimised: no change", minimised, window(SDL_WINDOWEVENT_HIDDEN), 0, {}, minimised},
      {"restored", minimised, window(SDL_WINDOWEVENT_RESTORED), 0, attention_changed(), typing},
      {"shown", minimised, window(SDL_WINDOWEVENT_SHOWN), 0, attention_changed(), typing},
      {"an event past SDL's window events", typing, window(200), 0, {}, typing},
  };
  for (const Case& c : kCases) {
    // The table is const and react_to_event changes the state it is given, so each row works on a
    // copy.
    WindowEventState state = c.before;
    const WindowReaction reaction = react_to_event(c.event, c.held, state);
    EXPECT_EQ(reaction, c.reaction) << c.name << ": " << describe(reaction);
    // The reaction is compared as a whole, but the state field by field, so a field added to
    // WindowEventState goes unchecked until it gets a line here.
    EXPECT_EQ(state.keyboard, c.after.keyboard) << c.name;
    EXPECT_EQ(state.attention.focused, c.after.attention.focused) << c.name;
    EXPECT_EQ(state.attention.visible, c.after.attention.visible) << c.name;
    EXPECT_EQ(state.keypad_text, c.after.keypad_text) << c.name;
  }
}

}  // namespace
}  // namespace lumo
