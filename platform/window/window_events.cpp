/*
 * Turns one SDL event at a time into a WindowReaction, a set of key presses and flags that the
 * host applies afterwards. Key and text events work as a pair: a key event yields the keys that
 * host_key_from_sdl names, and plain characters come from the text event. WindowEventState links
 * the calls, holding the keypad character still awaited as text and the last known focus and
 * visibility, so events must be passed in the order they arrived.
 */
#include "platform/window/window_events.h"

#include <cstring>
#include <string_view>

#include "platform/utf8.h"
#include "platform/window/sdl_keys.h"

namespace lumo {
namespace {

void react_to_key(const SDL_KeyboardEvent& key, WindowEventState& state, WindowReaction& reaction) {
  reaction.events_may_wait = true;  // what the window manager answers to a change
  const SDL_Keycode sym = key.keysym.sym;
  const Uint16 mod = key.keysym.mod;
  // Alt+Enter and Alt+A are the window's, not the PC's.
  if ((mod & KMOD_ALT) != 0 && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER || sym == SDLK_a)) {
    // Auto-repeat of a held chord is swallowed, or the window would flip back and forth until the
    // key is released.
    if (key.repeat != 0) return;
    (sym == SDLK_a ? reaction.toggle_aspect : reaction.toggle_full_screen) = true;
    reaction.lay_out = true;
    reaction.redraw_whole = true;
    return;
  }
  const std::optional<HostKey> host_key = host_key_from_sdl(sym, mod);
  // Repeats of other keys pass on as further presses; only a held modifier counts once.
  if (!host_key || (host_key->name == HostKey::Name::modifier && key.repeat != 0)) return;
  // A keypad character comes as text input too: taken here, with the keypad's scan code.
  if (host_key->name == HostKey::Name::keypad) state.keypad_text = host_key->character;
  if (const std::optional<PcKeyPress> press = pc_key(*host_key)) reaction.presses.push_back(*press);
}

void react_to_text(const SDL_TextInputEvent& input, Uint16 held, WindowEventState& state, WindowReaction& reaction) {
  if ((held & (KMOD_ALT | KMOD_CTRL)) != 0) return;  // the key event gave the chord
  // SDL ends the text with a NUL; a text without one ends with the array.
  const std::string_view text(input.text, strnlen(input.text, sizeof input.text));
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Char typed = decode_utf8(text, at);
    // Advances before the kind is checked, so bytes that form no character are skipped, not
    // decoded again.
    at += typed.length;
    if (typed.kind != Utf8Char::Kind::character) continue;
    // Keypad 5 stores '5'; the text "5" that follows is dropped and clears it, so a later "5" from
    // the main row is pressed normally.
    if (typed.code_point == state.keypad_text) {
      state.keypad_text = 0;
      continue;
    }
    if (const std::optional<PcKeyPress> press = pc_key(HostKey{HostKey::Name::character, typed.code_point})) {
      reaction.presses.push_back(*press);
    }
  }
}

void set_attention(Attention attention, WindowEventState& state, WindowReaction& reaction) {
  // SHOWN followed by RESTORED reports one change at most, so the server's blink isn't stopped for
  // nothing.
  if (attention.focused == state.attention.focused && attention.visible == state.attention.visible) return;
  state.attention = attention;
  reaction.attention_changed = true;
}

void react_to_window(const SDL_WindowEvent& window, WindowEventState& state, WindowReaction& reaction) {
  // Each event tells only focus or visibility; the other half is carried over from here.
  const Attention now = state.attention;
  switch (window.event) {
    case SDL_WINDOWEVENT_CLOSE: reaction.hang_up = true; break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      reaction.lay_out = true;
      reaction.redraw_whole = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED: reaction.redraw_whole = true; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: set_attention({true, now.visible}, state, reaction); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: set_attention({false, now.visible}, state, reaction); break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED: set_attention({now.focused, true}, state, reaction); break;
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED: set_attention({now.focused, false}, state, reaction); break;
    default: break;
  }
}

}  // namespace

WindowReaction react_to_event(const SDL_Event& event, Uint16 held, WindowEventState& state) {
  WindowReaction reaction;
  switch (event.type) {
    case SDL_QUIT: reaction.hang_up = true; break;
    case SDL_KEYDOWN:
      // With no keyboard attached even Alt+Enter is dropped, while closing and resizing still
      // work.
      if (state.keyboard) react_to_key(event.key, state, reaction);
      break;
    case SDL_TEXTINPUT:
      if (state.keyboard) react_to_text(event.text, held, state, reaction);
      break;
    case SDL_WINDOWEVENT: react_to_window(event.window, state, reaction); break;
    default: break;
  }
  return reaction;
}

}  // namespace lumo
