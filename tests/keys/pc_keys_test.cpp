// One table of keys, each typed in every host's own form: the terminal's
// bytes, the window's SDL key events (or text input) and the page's DOM key
// events. Every form must give the key the PC's keyboard BIOS gives.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_keys.h"
#include "platform/terminal/key_decoder.h"
#include "platform/utf8.h"
#include "platform/web/dom_keys.h"
#include "platform/window/sdl_keys.h"

namespace lumo {
namespace {

// The defaults describe no key at all. When text is set, from_sdl() ignores sym and mod.
struct SdlForm {
  SDL_Keycode sym = SDLK_UNKNOWN;
  Uint16 mod = KMOD_NONE;
  const char* text = nullptr;  // text input instead of a key event
};

// The key is what the press typed, the code is the place on the keyboard. The flags are filled by
// position in the table: shift, ctrl, alt.
struct DomForm {
  const char* key;
  const char* code;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

using Press = std::optional<PcKeyPress>;
// The pair the BIOS would return. Keys without a character, such as the arrows, have ch 0 and are
// told apart by their scan code.
Press key(std::uint8_t ch, std::uint8_t scan) { return PcKeyPress{PcKeyPress::Kind::key, Key{ch, scan}}; }
const Press kInterrupt = PcKeyPress{PcKeyPress::Kind::interrupt, {}};
const Press kLoneModifier = PcKeyPress{PcKeyPress::Kind::lone_modifier, {}};
// A press that the PC answers with no key, such as Ctrl-1. It differs from a lone modifier, which
// is still reported.
const Press kNothing = std::nullopt;

// Turns a result into text so that two can be compared and a failure reads well: Up becomes
// "00:48". The empty case has to be handled before the press is dereferenced.
std::string describe(const Press& press) {
  if (!press) return "nothing";
  switch (press->kind) {
    case PcKeyPress::Kind::interrupt: return "interrupt";
    case PcKeyPress::Kind::lone_modifier: return "lone modifier";
    case PcKeyPress::Kind::key: break;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%02X:%02X", press->key.ch, press->key.scan);
  return text;
}

// Feeds the bytes to a fresh decoder in one go, so no state carries over between rows, and expects
// them to make at most one event.
Press from_terminal(std::string_view bytes) {
  KeyDecoder decoder;
  const std::vector<InputEvent> events = decoder.feed(bytes, 0);
  // FF:FF is a marker no row expects. It makes a row fail when bytes are still held back or more
  // than one event came out. The check stands before the one for no events, or an unfinished
  // sequence would pass as "nothing".
  if (decoder.holding() || events.size() > 1) return PcKeyPress{PcKeyPress::Kind::key, Key{0xFF, 0xFF}};
  if (events.empty()) return kNothing;
  switch (events[0].kind) {
    case InputEvent::Kind::key: return PcKeyPress{PcKeyPress::Kind::key, events[0].key};
    case InputEvent::Kind::interrupt: return kInterrupt;
    case InputEvent::Kind::lone_modifier: return kLoneModifier;
    // A second marker, for an event of a kind this table does not cover.
    default: return PcKeyPress{PcKeyPress::Kind::key, Key{0xFE, 0xFE}};
  }
}

Press from_sdl(const SdlForm& form) {
  // Typed characters come as text input, not as a key event, so this path skips
  // host_key_from_sdl() and hands the decoded code point straight to pc_key().
  if (form.text != nullptr) {  // one character of text input
    const Utf8Char typed = decode_utf8(form.text);
    return pc_key(HostKey{HostKey::Name::character, typed.code_point});
  }
  const std::optional<HostKey> host_key = host_key_from_sdl(form.sym, form.mod);
  // An event without a host key counts as "nothing", the same as a key that pc_key() turns down.
  return host_key ? pc_key(*host_key) : kNothing;
}

Press from_dom(const DomForm& form) {
  const std::optional<HostKey> host_key = host_key_from_dom(form.key, form.code, form.shift, form.ctrl, form.alt);
  return host_key ? pc_key(*host_key) : kNothing;
}

TEST(PcKeys, EveryHostGivesTheKeysOfThePcsBios) {
  struct Case {
    const char* name;
    Press want;
    const char* terminal;
    SdlForm sdl;
    DomForm dom;
  };
  // Stands for a flag that is set, so the ones that matter stand out from the false ones before
  // them.
  constexpr bool S = true;
  // The number after the semicolon in a terminal sequence is 1 plus 1 for Shift, 2 for Alt and 4
  // for Ctrl, so Ctrl-Shift is 6. Where modifiers combine, Alt wins over Ctrl and Ctrl over Shift:
  // Ctrl-Alt-A gives 00:1E as Alt-A would, not Ctrl's 01:1E. A keypad digit keeps the keypad's
  // scan code, and without Num Lock the same key acts as the arrow. A character from code page 437
  // that has no key on a US keyboard, such as é, gets scan code 0.
  const Case kCases[] = {
      {"Up", key(0, 0x48), "\x1b[A", {SDLK_UP}, {"ArrowUp", "ArrowUp"}},
      {"Ctrl-Up", key(0, 0x8D), "\x1b[1;5A", {SDLK_UP, KMOD_LCTRL}, {"ArrowUp", "ArrowUp", false, S}},
      {"Shift-Down", key(0, 0x50), "\x1b[1;2B", {SDLK_DOWN, KMOD_LSHIFT}, {"ArrowDown", "ArrowDown", S}},
      {"Alt-Left", key(0, 0x9B), "\x1b[1;3D", {SDLK_LEFT, KMOD_LALT}, {"ArrowLeft", "ArrowLeft", false, false, S}},
      {"Ctrl-Shift-Right",
       key(0, 0x74),
       "\x1b[1;6C",
       {SDLK_RIGHT, KMOD_LCTRL | KMOD_LSHIFT},
       {"ArrowRight", "ArrowRight", S, S}},
      {"Ctrl-Home", key(0, 0x77), "\x1b[1;5H", {SDLK_HOME, KMOD_RCTRL}, {"Home", "Home", false, S}},
      {"Alt-PageDown",
       key(0, 0xA1),
       "\x1b[6;3~",
       {SDLK_PAGEDOWN, KMOD_RALT},
       {"PageDown", "PageDown", false, false, S}},
      {"F1", key(0, 0x3B), "\x1bOP", {SDLK_F1}, {"F1", "F1"}},
      {"Shift-F1", key(0, 0x54), "\x1b[1;2P", {SDLK_F1, KMOD_LSHIFT}, {"F1", "F1", S}},
      {"Ctrl-F5", key(0, 0x62), "\x1b[15;5~", {SDLK_F5, KMOD_LCTRL}, {"F5", "F5", false, S}},
      {"Alt-F12", key(0, 0x8C), "\x1b[24;3~", {SDLK_F12, KMOD_LALT}, {"F12", "F12", false, false, S}},
      {"Ctrl-Shift-F10", key(0, 0x67), "\x1b[21;6~", {SDLK_F10, KMOD_LCTRL | KMOD_LSHIFT}, {"F10", "F10", S, S}},
      {"Tab", key(9, 0x0F), "\t", {SDLK_TAB}, {"Tab", "Tab"}},
      {"Shift-Tab", key(0, 0x0F), "\x1b[Z", {SDLK_TAB, KMOD_LSHIFT}, {"Tab", "Tab", S}},
      {"Enter", key(13, 0x1C), "\r", {SDLK_RETURN}, {"Enter", "Enter"}},
      {"Ctrl-Enter", key(10, 0x1C), "\x1b[13;5u", {SDLK_RETURN, KMOD_LCTRL}, {"Enter", "Enter", false, S}},
      {"Alt-Enter", key(0, 0x1C), "\x1b[13;3u", {SDLK_RETURN, KMOD_LALT}, {"Enter", "Enter", false, false, S}},
      {"Escape", key(27, 0x01), "\x1b[27u", {SDLK_ESCAPE}, {"Escape", "Escape"}},
      {"Backspace", key(8, 0x0E), "\x7f", {SDLK_BACKSPACE}, {"Backspace", "Backspace"}},
      {"Ctrl-A", key(1, 0x1E), "\x01", {SDLK_a, KMOD_LCTRL}, {"a", "KeyA", false, S}},
      {"Ctrl-Shift-Z", key(26, 0x2C), "\x1b[122;6u", {SDLK_z, KMOD_LCTRL | KMOD_LSHIFT}, {"Z", "KeyZ", S, S}},
      {"Ctrl-C", kInterrupt, "\x03", {SDLK_c, KMOD_LCTRL}, {"c", "KeyC", false, S}},
      {"Ctrl-1", kNothing, "\x1b[49;5u", {SDLK_1, KMOD_LCTRL}, {"1", "Digit1", false, S}},
      {"Alt-X", key(0, 0x2D), "\x1b[120;3u", {SDLK_x, KMOD_LALT}, {"x", "KeyX", false, false, S}},
      {"Alt-Shift-X", key(0, 0x2D), "\x1b[120;4u", {SDLK_x, KMOD_LALT | KMOD_LSHIFT}, {"X", "KeyX", S, false, S}},
      {"Alt-1", key(0, 0x78), "\x1b[49;3u", {SDLK_1, KMOD_LALT}, {"1", "Digit1", false, false, S}},
      {"Ctrl-Alt-A", key(0, 0x1E), "\x1b[97;7u", {SDLK_a, KMOD_LALT | KMOD_LCTRL}, {"a", "KeyA", false, S, S}},
      {"a", key('a', 0x1E), "a", {SDLK_UNKNOWN, 0, "a"}, {"a", "KeyA"}},
      {"Shift-A", key('A', 0x1E), "A", {SDLK_UNKNOWN, 0, "A"}, {"A", "KeyA", S}},
      {"Shift-1", key('!', 0x02), "!", {SDLK_UNKNOWN, 0, "!"}, {"!", "Digit1", S}},
      {"Space", key(' ', 0x39), " ", {SDLK_UNKNOWN, 0, " "}, {" ", "Space"}},
      {"e acute", key(0x82, 0), "\xc3\xa9", {SDLK_UNKNOWN, 0, "\xc3\xa9"}, {"\xc3\xa9", "Digit2"}},
      {"euro (not in code page 437)",
       kNothing,
       "\xe2\x82\xac",
       {SDLK_UNKNOWN, 0, "\xe2\x82\xac"},
       {"\xe2\x82\xac", "KeyE", false, S, S}},
      {"keypad 8", key('8', 0x48), "\x1bOx", {SDLK_KP_8, KMOD_NUM}, {"8", "Numpad8"}},
      {"keypad 0", key('0', 0x52), "\x1b[57399u", {SDLK_KP_0, KMOD_NUM}, {"0", "Numpad0"}},
      {"keypad -", key('-', 0x4A), "\x1bOm", {SDLK_KP_MINUS}, {"-", "NumpadSubtract"}},
      {"keypad *", key('*', 0x37), "\x1bOj", {SDLK_KP_MULTIPLY}, {"*", "NumpadMultiply"}},
      {"keypad Enter", key(13, 0x1C), "\x1bOM", {SDLK_KP_ENTER}, {"Enter", "NumpadEnter"}},
      {"keypad 8 without Num Lock", key(0, 0x48), "\x1b[57419u", {SDLK_KP_8}, {"ArrowUp", "Numpad8"}},
      {"Ctrl, keypad 8 without Num Lock",
       key(0, 0x8D),
       "\x1b[57419;5u",
       {SDLK_KP_8, KMOD_LCTRL},
       {"ArrowUp", "Numpad8", false, S}},
      {"Shift alone", kLoneModifier, "\x1b[57441;2u", {SDLK_LSHIFT, KMOD_LSHIFT}, {"Shift", "ShiftLeft", S}},
      {"Ctrl alone", kLoneModifier, "\x1b[57442;5u", {SDLK_RCTRL, KMOD_RCTRL}, {"Control", "ControlRight", false, S}},
  };
  // Each form is compared with the wanted key, not with the other forms, so a failure names the
  // host that differs. EXPECT lets the remaining forms and rows run on.
  for (const Case& c : kCases) {
    EXPECT_EQ(describe(from_terminal(c.terminal)), describe(c.want)) << c.name << ", the terminal's bytes";
    EXPECT_EQ(describe(from_sdl(c.sdl)), describe(c.want)) << c.name << ", the window's event";
    EXPECT_EQ(describe(from_dom(c.dom)), describe(c.want)) << c.name << ", the page's event";
  }
}

TEST(PcKeys, AltGrTypesItsCharacterOnThePage) {
  // Some systems report AltGr as Ctrl+Alt: what it typed counts, as the
  // window's text input and a terminal's bytes have it.
  const std::optional<HostKey> at_sign = host_key_from_dom("@", "KeyQ", false, true, true);
  // Needed before the dereference below, since an event may give no host key.
  ASSERT_TRUE(at_sign.has_value());
  // The scan code follows the character, not the key pressed: @ sits on the 2 key of a US
  // keyboard, scan code 03, although the page reported KeyQ. Taking Ctrl+Alt at its word would
  // have given Alt-Q instead.
  EXPECT_EQ(describe(pc_key(*at_sign)), describe(key('@', 0x03)));
}

}  // namespace
}  // namespace lumo
