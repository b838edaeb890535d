// The window's event handling over SDL events made of any bytes: each
// event's type from the ones the window takes (and some it ignores), its
// fields plausible or not (key codes past any key, text that is not UTF-8
// or fills its array without an end, sizes zero, negative or huge, windows
// not ours). What comes out must be what a PC keyboard can give and what a
// window can do; every size a surface can have must fit sanely.
#include <SDL_events.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/window/picture_fit.h"
#include "platform/window/window_events.h"

namespace {

using lumo::Key;
using lumo::PcKeyPress;
using lumo::WindowReaction;

void check(bool holds) {
  if (!holds) std::abort();
}

struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool empty() const { return at >= size; }
  std::uint32_t take(int count) {  // little-endian; zeros past the end
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value |= static_cast<std::uint32_t>(at < size ? data[at++] : 0) << (8 * i);
    return value;
  }
};

constexpr Uint32 kTypes[] = {SDL_QUIT,        SDL_KEYDOWN,     SDL_TEXTINPUT,       SDL_WINDOWEVENT,    SDL_KEYUP,
                             SDL_TEXTEDITING, SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_APP_TERMINATING};

constexpr SDL_Keycode kKeys[] = {
    SDLK_RETURN,      SDLK_KP_ENTER, SDLK_a,         SDLK_c,         SDLK_ESCAPE,      SDLK_BACKSPACE, SDLK_TAB,
    SDLK_UP,          SDLK_DOWN,     SDLK_LEFT,      SDLK_RIGHT,     SDLK_HOME,        SDLK_END,       SDLK_PAGEUP,
    SDLK_PAGEDOWN,    SDLK_INSERT,   SDLK_DELETE,    SDLK_F1,        SDLK_F10,         SDLK_F12,       SDLK_F13,
    SDLK_KP_0,        SDLK_KP_5,     SDLK_KP_PERIOD, SDLK_KP_DIVIDE, SDLK_KP_MULTIPLY, SDLK_KP_MINUS,  SDLK_KP_PLUS,
    SDLK_LSHIFT,      SDLK_RCTRL,    SDLK_LALT,      SDLK_RALT,      SDLK_SPACE,       SDLK_1,         SDLK_z,
    SDLK_LEFTBRACKET, SDLK_MINUS,    SDLK_CAPSLOCK,  SDLK_AC_BACK,   SDLK_UNKNOWN,
};

// Sizes a window event may carry.
Sint32 size_from(Bytes& in) {
  const std::uint32_t pick = in.take(1);
  switch (pick & 3) {
    case 0: return static_cast<Sint32>(in.take(2) % 4096);  // plausible
    case 1: return -static_cast<Sint32>(in.take(2));        // negative
    case 2: return pick >> 7 ? 0 : 1;
    default: return static_cast<Sint32>(in.take(4));  // anything
  }
}

// An event: one byte whose low bit fills every byte of it from the input
// first (a field its type does not set is then garbage, not zero), its
// type, then its fields.
SDL_Event event_from(Bytes& in) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  if ((in.take(1) & 1) != 0) {
    for (std::size_t i = 0; i < sizeof event; ++i) reinterpret_cast<std::uint8_t*>(&event)[i] = in.take(1);
  }
  const std::uint32_t type = in.take(1);
  event.type = type < std::size(kTypes) * 16 ? kTypes[type % std::size(kTypes)] : in.take(4);
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const std::uint32_t key = in.take(1);
      event.key.keysym.sym =
          key < std::size(kKeys) * 4 ? kKeys[key % std::size(kKeys)] : static_cast<SDL_Keycode>(in.take(4));
      event.key.keysym.mod = static_cast<Uint16>(in.take(2));
      event.key.repeat = static_cast<Uint8>(in.take(1) & 1);
      break;
    }
    case SDL_TEXTINPUT: {
      // Up to the array's all, then with no end.
      const std::size_t length = std::min<std::size_t>(in.take(1) % 40, sizeof event.text.text);
      for (std::size_t i = 0; i < length; ++i) event.text.text[i] = static_cast<char>(in.take(1));
      if (length < sizeof event.text.text) event.text.text[length] = '\0';
      break;
    }
    case SDL_WINDOWEVENT:
      event.window.event = static_cast<Uint8>(in.take(1) % 20);
      event.window.data1 = size_from(in);
      event.window.data2 = size_from(in);
      break;
    default: break;
  }
  return event;
}

// A key as the PC's BIOS may queue it: an extended key's scan code (none
// past Alt+Tab's), an ASCII character with its key's code or the keypad's,
// or a code page 437 character of its own.
bool pc_key_is_valid(Key key) {
  if (key.scan == 0) return key.ch >= 0x80;
  if (key.scan > 0xA5 || key.ch >= 0x80) return false;
  if (key.ch < 0x20 || key.ch == 0x7F) return true;
  static constexpr std::string_view kKeypad = "789-456+1230.";
  const std::size_t pad = kKeypad.find(static_cast<char>(key.ch));
  return key.scan == lumo::keys::printable(static_cast<char>(key.ch)).scan ||
         (pad != std::string_view::npos && key.scan == 0x47 + pad) || (key.ch == '*' && key.scan == 0x37) ||
         (key.ch == '/' && key.scan == 0x35);
}

void check_presses(const SDL_Event& event, Uint16 held, const lumo::WindowEventState& before,
                   const WindowReaction& reaction) {
  const bool key = event.type == SDL_KEYDOWN, text = event.type == SDL_TEXTINPUT;
  if (!before.keyboard || !(key || text)) check(reaction.presses.empty());
  if (key) check(reaction.presses.size() <= 1);
  if (text) check(reaction.presses.size() <= sizeof event.text.text);
  if (text && (held & (KMOD_CTRL | KMOD_ALT)) != 0) check(reaction.presses.empty());
  for (const PcKeyPress& press : reaction.presses) {
    switch (press.kind) {
      case PcKeyPress::Kind::key: check(pc_key_is_valid(press.key)); break;
      case PcKeyPress::Kind::lone_modifier: check(key && press.key == Key{}); break;
      case PcKeyPress::Kind::interrupt:  // Ctrl-C alone
        check(key && (event.key.keysym.mod & KMOD_CTRL) != 0 &&
              (event.key.keysym.sym == SDLK_c || event.key.keysym.sym == 'C'));
        break;
    }
  }
}

void check_window(const SDL_Event& event, const lumo::WindowEventState& before, const lumo::WindowEventState& after,
                  const WindowReaction& reaction) {
  const bool window = event.type == SDL_WINDOWEVENT;
  const bool alt_key =
      event.type == SDL_KEYDOWN && before.keyboard && (event.key.keysym.mod & KMOD_ALT) != 0 && event.key.repeat == 0;
  check(reaction.hang_up == (event.type == SDL_QUIT || (window && event.window.event == SDL_WINDOWEVENT_CLOSE)));
  check(!(reaction.toggle_full_screen && reaction.toggle_aspect));
  if (reaction.toggle_full_screen || reaction.toggle_aspect) check(alt_key && reaction.presses.empty());
  if (reaction.lay_out) check(reaction.redraw_whole);
  if (reaction.redraw_whole) check(window || alt_key);
  const bool moved =
      after.attention.focused != before.attention.focused || after.attention.visible != before.attention.visible;
  check(reaction.attention_changed == moved);
  if (moved) check(window);
  check(after.keyboard == before.keyboard);
  if (event.type != SDL_KEYDOWN) check(after.keypad_text == before.keypad_text || after.keypad_text == 0);
}

// The layout a surface of the size would get: inside it, centred, of the
// picture's aspect, every window pixel showing a picture pixel in order.
void check_fit(int w, int h, lumo::PixelAspect aspect, int picture_w, lumo::FitRule rule) {
  const lumo::PictureFit fit = lumo::fit_picture(w, h, aspect, picture_w, 400, rule);
  if (w <= 0 || h <= 0) {
    check(fit.w == 0 && fit.h == 0 && fit.source_x.empty() && fit.source_y.empty());
    return;
  }
  check(fit.w >= 1 && fit.h >= 1 && fit.x >= 0 && fit.y >= 0 && fit.x + fit.w <= w && fit.y + fit.h <= h);
  check(fit.w == w || fit.h == h || rule == lumo::FitRule::whole_steps);
  check(fit.source_x.size() == static_cast<std::size_t>(fit.w) &&
        fit.source_y.size() == static_cast<std::size_t>(fit.h));
  const auto in_order = [](const std::vector<int>& map, int limit) {
    return std::is_sorted(map.begin(), map.end()) && map.front() >= 0 && map.back() < limit;
  };
  check(in_order(fit.source_x, picture_w) && in_order(fit.source_y, 400));
  const long long step_w = picture_w, step_h = aspect == lumo::PixelAspect::monitor ? picture_w * 3 / 4 : 400;
  if (fit.w > 1 && fit.h > 1) check(std::llabs(fit.w * step_h - fit.h * step_w) < std::max(step_w, step_h));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in{data, size};
  lumo::WindowEventState state;
  state.keyboard = (in.take(1) & 1) == 0;
  lumo::Keyboard keyboard;
  lumo::PixelAspect aspect = lumo::PixelAspect::monitor;
  bool full_screen = false;
  for (int events = 0; !in.empty() && events < 256; ++events) {
    const Uint16 held = static_cast<Uint16>(in.take(2));
    const SDL_Event event = event_from(in);
    const lumo::WindowEventState before = state;
    const WindowReaction reaction = lumo::react_to_event(event, held, state);
    check_presses(event, held, before, reaction);
    check_window(event, before, state, reaction);
    // As the host applies it: the presses to the keyboard, the layout for
    // the size the window says it has now, when a surface of it can be.
    const std::uint64_t presses = keyboard.presses();
    std::size_t queued = 0;
    for (const PcKeyPress& press : reaction.presses) {
      if (lumo::press_into(keyboard, press)) ++queued;
    }
    check(keyboard.presses() == presses + queued && keyboard.size() <= lumo::Keyboard::kCapacity);
    while (const auto key = keyboard.take()) check(pc_key_is_valid(*key));
    if (reaction.toggle_aspect)
      aspect = aspect == lumo::PixelAspect::monitor ? lumo::PixelAspect::square : lumo::PixelAspect::monitor;
    if (reaction.toggle_full_screen) full_screen = !full_screen;
    const lumo::FitRule rule = full_screen ? lumo::FitRule::fill : lumo::FitRule::whole_steps;
    if (reaction.lay_out && event.type == SDL_WINDOWEVENT &&
        static_cast<long long>(event.window.data1) * event.window.data2 <= (1LL << 30)) {
      for (const int picture_w : {720, 640}) check_fit(event.window.data1, event.window.data2, aspect, picture_w, rule);
    }
  }
  return 0;
}
