/*
 * Turns an SDL keycode and its modifier mask into a HostKey, trying named keys, function keys and
 * the keypad before characters. A character is produced here only while Ctrl or Alt is held; a
 * plain letter yields nullopt. Whichever case matches, the modifiers are filled in last, in one
 * place.
 */
#include "platform/window/sdl_keys.h"

namespace lumo {
namespace {

using Name = HostKey::Name;

std::optional<Name> named_key(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_UP: return Name::up;
    case SDLK_DOWN: return Name::down;
    case SDLK_LEFT: return Name::left;
    case SDLK_RIGHT: return Name::right;
    case SDLK_HOME: return Name::home;
    case SDLK_END: return Name::end;
    case SDLK_PAGEUP: return Name::page_up;
    case SDLK_PAGEDOWN: return Name::page_down;
    case SDLK_INSERT: return Name::insert;
    case SDLK_DELETE: return Name::delete_key;
    case SDLK_RETURN: return Name::enter;
    case SDLK_ESCAPE: return Name::escape;
    case SDLK_BACKSPACE: return Name::backspace;
    case SDLK_TAB: return Name::tab;
    // Left and right modifier keys give the same name, so callers can't tell the sides apart.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT: return Name::modifier;
    default: return std::nullopt;
  }
}

// The keypad: its characters with Num Lock on, the cursor keys without.
std::optional<HostKey> keypad_key(SDL_Keycode sym, bool num_lock) {
  // These five ignore Num Lock, so they are settled before the table that depends on it.
  switch (sym) {
    case SDLK_KP_ENTER: return HostKey{Name::keypad, '\r'};
    case SDLK_KP_DIVIDE: return HostKey{Name::keypad, '/'};
    case SDLK_KP_MULTIPLY: return HostKey{Name::keypad, '*'};
    case SDLK_KP_MINUS: return HostKey{Name::keypad, '-'};
    case SDLK_KP_PLUS: return HostKey{Name::keypad, '+'};
    default: break;
  }
  static constexpr struct {
    SDL_Keycode sym;
    char character;
    std::optional<Name> without_num_lock;
  } kPad[] = {
      {SDLK_KP_0, '0', Name::insert},
      {SDLK_KP_1, '1', Name::end},
      {SDLK_KP_2, '2', Name::down},
      {SDLK_KP_3, '3', Name::page_down},
      {SDLK_KP_4, '4', Name::left},
      {SDLK_KP_5, '5', std::nullopt},
      {SDLK_KP_6, '6', Name::right},
      {SDLK_KP_7, '7', Name::home},
      {SDLK_KP_8, '8', Name::up},
      {SDLK_KP_9, '9', Name::page_up},
      {SDLK_KP_PERIOD, '.', Name::delete_key},
  };
  for (const auto& pad : kPad) {
    if (pad.sym != sym) continue;
    if (num_lock) return HostKey{Name::keypad, static_cast<char32_t>(pad.character)};
    // Without Num Lock the key becomes the ordinary cursor key: keypad 8 gives up, with nothing to
    // mark it as keypad. The 5 has no such meaning and gives no key.
    if (pad.without_num_lock) return HostKey{*pad.without_num_lock};
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<HostKey> host_key_from_sdl(SDL_Keycode sym, Uint16 mod) {
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  std::optional<HostKey> key;
  if (const auto name = named_key(sym)) {
    key = HostKey{*name};
  } else if (sym >= SDLK_F1 && sym <= SDLK_F12) {
    // Relies on SDL numbering F1 to F12 in sequence: F5 is four past SDLK_F1, so the number is 5.
    key = HostKey{Name::function, 0, static_cast<int>(sym - SDLK_F1) + 1};
  } else if (auto pad = keypad_key(sym, (mod & KMOD_NUM) != 0)) {
    key = pad;
  } else if ((ctrl || alt) && sym >= 0x20 && sym < 0x7F) {
    // Only printable ASCII, space to tilde, gets here. SDL names letter keys by their lower-case
    // character, so Ctrl+Shift+C gives 'c' with the shift flag set.
    key = HostKey{Name::character, static_cast<char32_t>(sym)};  // the key's own character
  }
  if (!key) return std::nullopt;
  // The KMOD masks cover both sides, so either Shift key sets the flag.
  key->shift = (mod & KMOD_SHIFT) != 0;
  key->ctrl = ctrl;
  key->alt = alt;
  return key;
}

}  // namespace lumo
