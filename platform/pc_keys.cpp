#include "platform/pc_keys.h"

#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace lumo {
namespace {

using Name = HostKey::Name;

constexpr Key extended(std::uint8_t scan_code) { return Key{0, scan_code}; }

// The extended keys with Shift, Ctrl or Alt held: the cursor and editing
// keys keep their code with Shift, the function keys have codes of their own
// for each.
struct ModifiedScan {
  std::uint8_t plain, shift, ctrl, alt;
};
constexpr ModifiedScan kModifiedScans[] = {
    {scan::kHome, scan::kHome, 0x77, 0x97},
    {scan::kUp, scan::kUp, 0x8D, 0x98},
    {scan::kPageUp, scan::kPageUp, 0x84, 0x99},
    {scan::kLeft, scan::kLeft, 0x73, 0x9B},
    {scan::kRight, scan::kRight, 0x74, 0x9D},
    {scan::kEnd, scan::kEnd, 0x75, 0x9F},
    {scan::kDown, scan::kDown, 0x91, 0xA0},
    {scan::kPageDown, scan::kPageDown, 0x76, 0xA1},
    {scan::kInsert, scan::kInsert, 0x92, 0xA2},
    {scan::kDelete, scan::kDelete, 0x93, 0xA3},
    {0x3B, 0x54, 0x5E, 0x68},
    {0x3C, 0x55, 0x5F, 0x69},
    {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B},
    {0x3F, 0x58, 0x62, 0x6C},
    {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E},
    {0x42, 0x5B, 0x65, 0x6F},
    {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71},
    {scan::kF11, 0x87, 0x89, 0x8B},
    {scan::kF12, 0x88, 0x8A, 0x8C},
};

Key modified_extended(std::uint8_t plain, const HostKey& held) {
  for (const ModifiedScan& m : kModifiedScans) {
    if (m.plain == plain) return extended(held.alt ? m.alt : held.ctrl ? m.ctrl : held.shift ? m.shift : m.plain);
  }
  return extended(plain);
}

std::optional<std::uint8_t> named_scan(Name name) {
  switch (name) {
    case Name::up: return scan::kUp;
    case Name::down: return scan::kDown;
    case Name::left: return scan::kLeft;
    case Name::right: return scan::kRight;
    case Name::home: return scan::kHome;
    case Name::end: return scan::kEnd;
    case Name::page_up: return scan::kPageUp;
    case Name::page_down: return scan::kPageDown;
    case Name::insert: return scan::kInsert;
    case Name::delete_key: return scan::kDelete;
    default: return std::nullopt;
  }
}

// Enter, Tab, Backspace and Escape: a character of their own, none with Alt.
Key control_character_key(Name name, const HostKey& held) {
  switch (name) {
    case Name::enter: return held.alt ? extended(scan::kEnter) : held.ctrl ? Key{0x0A, scan::kEnter} : keys::kEnter;
    case Name::tab:
      return held.alt     ? extended(0xA5)
             : held.ctrl  ? extended(0x94)
             : held.shift ? extended(scan::kTab)  // back-tab
                          : Key{9, scan::kTab};
    case Name::backspace:
      return held.alt ? extended(scan::kBackspace) : held.ctrl ? Key{0x7F, scan::kBackspace} : Key{8, scan::kBackspace};
    default: return held.alt ? extended(scan::kEscape) : keys::kEscape;
  }
}

// The keypad with Num Lock on: the character with the keypad key's own scan code.
std::optional<Key> keypad_key(char32_t character) {
  static constexpr std::string_view kChars = "789-456+1230.";
  if (const auto pos = kChars.find(static_cast<char>(character)); character < 0x80 && pos != std::string_view::npos) {
    return Key{static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(0x47 + pos)};
  }
  switch (character) {
    case '*': return Key{'*', 0x37};
    case '/': return Key{'/', 0x35};
    default: return std::nullopt;
  }
}

// Alt with a character key: no character, the key's scan code (the digit
// row has codes of its own).
std::optional<Key> alt_key(char32_t character) {
  const char base = unshifted_ascii(static_cast<char>(character));
  static constexpr std::string_view kDigitRow = "1234567890-=";
  if (const auto pos = kDigitRow.find(base); pos != std::string_view::npos) {
    return extended(static_cast<std::uint8_t>(0x78 + pos));
  }
  return extended(keys::printable(base).scan);
}

// Ctrl with a character key: the letters are 1-26 with the letter's scan
// code; of the others only @ [ \ ] ^ _ have a control character.
std::optional<PcKeyPress> ctrl_key(char32_t character) {
  if (character >= 0x80) return std::nullopt;
  const char base = unshifted_ascii(static_cast<char>(character));
  if (base == 'c') return PcKeyPress{PcKeyPress::Kind::interrupt, {}};
  const std::uint8_t scan_code = keys::printable(base).scan;
  if (base >= 'a' && base <= 'z')
    return PcKeyPress{PcKeyPress::Kind::key, Key{static_cast<std::uint8_t>(base - 'a' + 1), scan_code}};
  switch (base) {
    case '2': return PcKeyPress{PcKeyPress::Kind::key, Key{0, 0x03}};  // Ctrl+@
    case '[': return PcKeyPress{PcKeyPress::Kind::key, Key{0x1B, scan_code}};
    case '\\': return PcKeyPress{PcKeyPress::Kind::key, Key{0x1C, scan_code}};
    case ']': return PcKeyPress{PcKeyPress::Kind::key, Key{0x1D, scan_code}};
    case '6': return PcKeyPress{PcKeyPress::Kind::key, Key{0x1E, scan_code}};  // Ctrl+^
    case '-': return PcKeyPress{PcKeyPress::Kind::key, Key{0x1F, scan_code}};  // Ctrl+_
    case ' ': return PcKeyPress{PcKeyPress::Kind::key, keys::kSpace};
    default: return std::nullopt;
  }
}

// A typed character as the code page 437 key it types.
std::optional<Key> character_key(char32_t character) {
  if (character >= 0x20 && character < 0x7F) return keys::printable(static_cast<char>(character));
  std::string utf8;
  append_utf8(utf8, character);
  const std::string byte = utf8_to_cp437(utf8);
  if (byte.size() != 1 || static_cast<std::uint8_t>(byte[0]) < 0x80) return std::nullopt;
  return Key{static_cast<std::uint8_t>(byte[0]), 0};
}

std::optional<PcKeyPress> pressed(std::optional<Key> key) {
  if (!key) return std::nullopt;
  return PcKeyPress{PcKeyPress::Kind::key, *key};
}

}  // namespace

std::optional<PcKeyPress> pc_key(const HostKey& key) {
  switch (key.name) {
    case Name::modifier: return PcKeyPress{PcKeyPress::Kind::lone_modifier, {}};
    case Name::enter:
    case Name::tab:
    case Name::backspace:
    case Name::escape: return pressed(control_character_key(key.name, key));
    case Name::function:
      if (key.number < 1 || key.number > 12) return std::nullopt;
      return pressed(modified_extended(keys::function(key.number).scan, key));
    case Name::keypad:
      if (key.character == '\r') return pressed(control_character_key(Name::enter, key));
      return pressed(keypad_key(key.character));
    case Name::character:
      // Alt and Ctrl count with the keys of ASCII; Alt+Space is a space.
      if (key.alt && key.character > 0x20 && key.character < 0x7F) return pressed(alt_key(key.character));
      if (key.ctrl && !key.alt) return ctrl_key(key.character);
      return pressed(character_key(key.character));
    default: break;
  }
  return pressed(modified_extended(*named_scan(key.name), key));
}

bool press_into(Keyboard& keyboard, const PcKeyPress& press) {
  switch (press.kind) {
    case PcKeyPress::Kind::key: keyboard.press(press.key); return true;
    case PcKeyPress::Kind::lone_modifier: keyboard.press_without_key(); return true;
    case PcKeyPress::Kind::interrupt: break;
  }
  return false;
}

namespace {
// The US keyboard's pairs of a key's character and its shifted one.
constexpr std::string_view kPlain = "1234567890-=[];'`\\,./";
constexpr std::string_view kShifted = "!@#$%^&*()_+{}:\"~|<>?";
}  // namespace

char shifted_ascii(char ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<char>(ch - 'a' + 'A');
  const auto pos = kPlain.find(ch);
  return pos == std::string_view::npos ? ch : kShifted[pos];
}

char unshifted_ascii(char ch) {
  if (ch >= 'A' && ch <= 'Z') return static_cast<char>(ch - 'A' + 'a');
  const auto pos = kShifted.find(ch);
  return pos == std::string_view::npos ? ch : kPlain[pos];
}

}  // namespace lumo
