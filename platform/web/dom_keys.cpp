/*
 * Turns one key event into a HostKey by trying cases in a fixed order: named keys, function keys,
 * keypad characters, then characters typed with or without Ctrl and Alt. The first case that
 * applies decides, even when it yields no key. The modifiers are copied on at the end, except for
 * a character that Ctrl and Alt together produced.
 */
#include "platform/web/dom_keys.h"

#include "platform/utf8.h"

namespace lumo {
namespace {

using Name = HostKey::Name;

std::optional<Name> named_key(std::string_view key) {
  static constexpr struct {
    std::string_view key;
    Name name;
  } kNames[] = {
      {"ArrowUp", Name::up},          {"ArrowDown", Name::down},
      {"ArrowLeft", Name::left},      {"ArrowRight", Name::right},
      {"Home", Name::home},           {"End", Name::end},
      {"PageUp", Name::page_up},      {"PageDown", Name::page_down},
      {"Insert", Name::insert},       {"Delete", Name::delete_key},
      {"Enter", Name::enter},         {"Escape", Name::escape},
      {"Backspace", Name::backspace}, {"Tab", Name::tab},
      {"Shift", Name::modifier},      {"Control", Name::modifier},
      {"Alt", Name::modifier},
  };
  for (const auto& named : kNames) {
    if (named.key == key) return named.name;
  }
  return std::nullopt;
}

// The one character key types, if it is one character.
std::optional<char32_t> single_character(std::string_view key) {
  if (key.empty()) return std::nullopt;
  const Utf8Char first = decode_utf8(key);
  // The first character must span the whole string: "Dead" decodes to a one-byte D out of four and
  // is refused, while a two-byte "é" passes.
  if (first.kind != Utf8Char::Kind::character || first.length != key.size()) return std::nullopt;
  return first.code_point;
}

// The key's own character, whatever the modifiers made of `key`: "KeyA" is
// 'a', "Digit1" '1'.
std::optional<char32_t> own_character(std::string_view code, std::string_view key) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<char32_t>(code[3] - 'A' + 'a');
  }
  // Other codes, such as those of punctuation keys, fall through to what the key typed.
  if (code.size() == 6 && code.substr(0, 5) == "Digit") return static_cast<char32_t>(code[5]);
  return single_character(key);
}

}  // namespace

std::optional<HostKey> host_key_from_dom(std::string_view key, std::string_view code, bool shift, bool ctrl, bool alt) {
  std::optional<HostKey> host_key;
  const bool keypad = code.substr(0, 6) == "Numpad";
  if (const auto name = named_key(key)) {
    // Enter carries a carriage return on both keys, but "NumpadEnter" is named keypad. Other names
    // ignore the keypad, so "ArrowUp" from "Numpad8" is plain up.
    host_key = HostKey{*name == Name::enter && keypad ? Name::keypad : *name, *name == Name::enter ? U'\r' : 0};
  } else if (key.size() > 1 && key[0] == 'F' && key.size() <= 3) {
    // "F5" gives 5 and "F12" gives 1 * 10 + 2 = 12; "F13" fails the range check and ends as no
    // key.
    const int number = key.size() == 2 ? key[1] - '0' : (key[1] - '0') * 10 + key[2] - '0';
    if (number >= 1 && number <= 12) host_key = HostKey{Name::function, 0, number};
  } else if (const auto typed = single_character(key); typed && keypad) {
    host_key = HostKey{Name::keypad, *typed};
  } else if (ctrl && alt && typed && typed != own_character(code, key)) {
    // Returns before the modifiers are copied: "@" typed on "KeyQ" differs from 'q', so it arrives
    // without Ctrl and Alt.
    return HostKey{Name::character, *typed};  // AltGr, as some systems report it: what it typed
  } else if (ctrl || alt) {
    // Ctrl+Shift+C reports "C", yet "KeyC" makes it 'c', with Shift kept only as a flag.
    if (const auto own = own_character(code, key)) host_key = HostKey{Name::character, *own};
  } else if (typed) {
    host_key = HostKey{Name::character, *typed};
  }
  if (!host_key) return std::nullopt;
  host_key->shift = shift;
  host_key->ctrl = ctrl;
  host_key->alt = alt;
  return host_key;
}

}  // namespace lumo
