#include "platform/terminal/key_decoder.h"

#include <array>
#include <string_view>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace lumo {
namespace {

constexpr char kEsc = 0x1B;
constexpr std::size_t kLongestSequence = 64;  // anything longer is noise, dropped

InputEvent key_event(Key key) { return InputEvent{InputEvent::Kind::key, key}; }
InputEvent kind_event(InputEvent::Kind kind) { return InputEvent{kind, Key{}}; }

constexpr Key extended(std::uint8_t scan_code) { return Key{0, scan_code}; }
constexpr Key kTabKey{9, scan::kTab};
constexpr Key kBackTab{0, scan::kTab};
constexpr Key kBackspaceKey{8, scan::kBackspace};

// Parameters of a CSI sequence: "1;5:3" is fields {1}, {5, 3}.
struct CsiParams {
  char prefix = 0;  // '?', '>', '<', '=' or 0
  std::vector<std::vector<int>> fields;

  int get(std::size_t field, std::size_t sub, int fallback) const {
    if (field >= fields.size() || sub >= fields[field].size() || fields[field][sub] < 0) {
      return fallback;
    }
    return fields[field][sub];
  }
  // kitty reports releases as event type 3 in the second field.
  bool is_release() const { return get(1, 1, 1) == 3; }
};

CsiParams parse_params(std::string_view text) {
  CsiParams params;
  if (!text.empty() && (text[0] == '?' || text[0] == '>' || text[0] == '<' || text[0] == '=')) {
    params.prefix = text[0];
    text.remove_prefix(1);
  }
  params.fields.emplace_back();
  params.fields.back().push_back(-1);
  for (char c : text) {
    int& value = params.fields.back().back();
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 1'000'000) value = 1'000'000;
    } else if (c == ';') {
      params.fields.emplace_back();
      params.fields.back().push_back(-1);
    } else if (c == ':') {
      params.fields.back().push_back(-1);
    }
  }
  return params;
}

// Keys of "ESC [ n ~" (VT220 style; rxvt's F1-F4 are 11-14).
std::optional<Key> tilde_key(int number) {
  switch (number) {
    case 1: case 7: return extended(scan::kHome);
    case 2: return extended(scan::kInsert);
    case 3: return extended(scan::kDelete);
    case 4: case 8: return extended(scan::kEnd);
    case 5: return extended(scan::kPageUp);
    case 6: return extended(scan::kPageDown);
    case 11: case 12: case 13: case 14: case 15: return keys::function(number - 10);
    case 17: case 18: case 19: case 20: case 21: return keys::function(number - 11);
    case 23: case 24: return keys::function(number - 12);
    default: return std::nullopt;
  }
}

// Final letters of "ESC [ A", "ESC [ 1 ; 5 A", "ESC O P" ...
std::optional<Key> letter_key(char final_byte) {
  switch (final_byte) {
    case 'A': return keys::kUp;
    case 'B': return keys::kDown;
    case 'C': return keys::kRight;
    case 'D': return keys::kLeft;
    case 'H': return extended(scan::kHome);
    case 'F': return extended(scan::kEnd);
    case 'P': return keys::function(1);
    case 'Q': return keys::function(2);
    case 'R': return keys::function(3);
    case 'S': return keys::function(4);
    case 'Z': return kBackTab;
    default: return std::nullopt;
  }
}

// Keypad keys in application mode: "ESC O p" is 0 ... "ESC O M" is Enter.
std::optional<Key> keypad_key(char final_byte) {
  if (final_byte == 'M') return keys::kEnter;
  static constexpr std::string_view kFinals = "jkmnopqrstuvwxyX";
  static constexpr std::string_view kChars = "*+-./0123456789=";
  const auto pos = kFinals.find(final_byte);
  if (pos == std::string_view::npos) return std::nullopt;
  return keys::printable(kChars[pos]);
}

// The modifier field of "ESC [ 1 ; m A", "ESC [ n ; m ~" and kitty's "CSI
// code ; m u", less one: bit 1 Shift, 2 Alt, 4 Ctrl (Caps and Num Lock above).
struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

Modifiers modifiers_of(const CsiParams& params) {
  const int bits = params.get(1, 0, 1) - 1;
  return Modifiers{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

// The extended keys the PC keyboard gives with Shift, Ctrl or Alt held:
// the cursor and editing keys keep their code with Shift, the function keys
// have codes of their own for each.
struct ModifiedScan {
  std::uint8_t plain, shift, ctrl, alt;
};
constexpr ModifiedScan kModifiedScans[] = {
    {scan::kHome, scan::kHome, 0x77, 0x97},         {scan::kUp, scan::kUp, 0x8D, 0x98},
    {scan::kPageUp, scan::kPageUp, 0x84, 0x99},     {scan::kLeft, scan::kLeft, 0x73, 0x9B},
    {scan::kRight, scan::kRight, 0x74, 0x9D},       {scan::kEnd, scan::kEnd, 0x75, 0x9F},
    {scan::kDown, scan::kDown, 0x91, 0xA0},         {scan::kPageDown, scan::kPageDown, 0x76, 0xA1},
    {scan::kInsert, scan::kInsert, 0x92, 0xA2},     {scan::kDelete, scan::kDelete, 0x93, 0xA3},
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A}, {0x3E, 0x57, 0x61, 0x6B},
    {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D}, {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F},
    {0x43, 0x5C, 0x66, 0x70}, {0x44, 0x5D, 0x67, 0x71}, {scan::kF11, 0x87, 0x89, 0x8B},
    {scan::kF12, 0x88, 0x8A, 0x8C},
};

// A key as the PC gives it with the modifiers held. The BIOS looks at Alt
// first, then Ctrl, then Shift.
Key with_modifiers(Key key, Modifiers held) {
  if (!held.shift && !held.alt && !held.ctrl) return key;
  if (key.ch == 0) {
    if (key == kBackTab) return key;
    for (const ModifiedScan& m : kModifiedScans) {
      if (m.plain != key.scan) continue;
      return Key{0, held.alt ? m.alt : held.ctrl ? m.ctrl : m.shift};
    }
    return key;
  }
  if (key == keys::kEnter) return held.alt ? Key{0, scan::kEnter} : held.ctrl ? Key{0x0A, scan::kEnter} : key;
  if (key == kTabKey) return held.alt ? Key{0, 0xA5} : held.ctrl ? Key{0, 0x94} : held.shift ? kBackTab : key;
  if (key == kBackspaceKey) return held.alt ? Key{0, scan::kBackspace} : held.ctrl ? Key{0x7F, scan::kBackspace} : key;
  if (key == keys::kEscape) return held.alt ? Key{0, scan::kEscape} : key;
  return key;
}

char shifted_ascii(char ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<char>(ch - 'a' + 'A');
  static constexpr std::string_view kPlain = "1234567890-=[];'`\\,./";
  static constexpr std::string_view kShifted = "!@#$%^&*()_+{}:\"~|<>?";
  const auto pos = kPlain.find(ch);
  return pos == std::string_view::npos ? ch : kShifted[pos];
}

bool is_modifier_code(int code) {
  return (code >= 57441 && code <= 57454) ||  // shift, ctrl, alt, super, hyper, meta, level 3/5
         (code >= 57358 && code <= 57360);    // caps, scroll and num lock
}

std::optional<Key> kitty_keypad(int code) {
  if (code >= 57399 && code <= 57408) return keys::printable(static_cast<char>('0' + code - 57399));
  switch (code) {
    case 57409: return keys::printable('.');
    case 57410: return keys::printable('/');
    case 57411: return keys::printable('*');
    case 57412: return keys::printable('-');
    case 57413: return keys::printable('+');
    case 57414: return keys::kEnter;
    case 57415: return keys::printable('=');
    case 57417: return keys::kLeft;
    case 57418: return keys::kRight;
    case 57419: return keys::kUp;
    case 57420: return keys::kDown;
    case 57421: return extended(scan::kPageUp);
    case 57422: return extended(scan::kPageDown);
    case 57423: return extended(scan::kHome);
    case 57424: return extended(scan::kEnd);
    case 57425: return extended(scan::kInsert);
    case 57426: return extended(scan::kDelete);
    default: return std::nullopt;
  }
}

// A control byte as a PC keyboard produces it: Ctrl+letter is the letter's
// scan code with the character 1-26.
Key control_key(std::uint8_t byte) {
  if (byte == 0) return Key{0, 0x03};  // Ctrl+@
  if (byte <= 26) {
    return Key{byte, keys::printable(static_cast<char>('a' + byte - 1)).scan};
  }
  static constexpr std::string_view kCtrlChars = "[\\]6-";  // 27 .. 31
  return Key{byte, keys::printable(kCtrlChars[byte - 27]).scan};
}

// A Unicode character as the code page 437 key it types, if the code page has it.
std::optional<Key> unicode_key(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return keys::printable(static_cast<char>(code_point));
  std::string utf8;
  append_utf8(utf8, code_point);
  const std::string byte = utf8_to_cp437(utf8);
  if (byte.size() != 1 || static_cast<std::uint8_t>(byte[0]) < 0x80) return std::nullopt;
  return Key{static_cast<std::uint8_t>(byte[0]), 0};
}

char32_t upper_latin1(char32_t cp) {
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
  return cp;
}

// Alt with a character key: no character, the key's scan code (the digit
// row has codes of its own).
Key alt_key(char base) {
  static constexpr std::string_view kDigitRow = "1234567890-=";
  if (const auto pos = kDigitRow.find(base); pos != std::string_view::npos) {
    return Key{0, static_cast<std::uint8_t>(0x78 + pos)};
  }
  return Key{0, keys::printable(base).scan};
}

void kitty_key(const CsiParams& params, std::vector<InputEvent>& out) {
  if (params.is_release()) return;
  const int code = params.get(0, 0, 0);
  const Modifiers held = modifiers_of(params);
  const bool caps_lock = ((params.get(1, 0, 1) - 1) & 64) != 0;
  if (is_modifier_code(code)) {
    out.push_back(kind_event(InputEvent::Kind::lone_modifier));
    return;
  }
  if (held.alt && code > 32 && code < 127) {
    out.push_back(key_event(alt_key(static_cast<char>(code))));
    return;
  }
  if (held.ctrl && code >= 'a' && code <= 'z') {
    if (code == 'c') {
      out.push_back(kind_event(InputEvent::Kind::interrupt));
    } else {
      out.push_back(key_event(control_key(static_cast<std::uint8_t>(code - 'a' + 1))));
    }
    return;
  }
  const bool shift = held.shift;
  std::optional<Key> key;
  switch (code) {
    case 13: key = with_modifiers(keys::kEnter, held); break;
    case 27: key = with_modifiers(keys::kEscape, held); break;
    case 32: key = keys::kSpace; break;
    case 9: key = with_modifiers(kTabKey, held); break;
    case 8: case 127: key = with_modifiers(kBackspaceKey, held); break;
    default:
      if (code > 32 && code < 127) {
        char ch = static_cast<char>(code);
        const bool letter = ch >= 'a' && ch <= 'z';
        if (letter ? (shift != caps_lock) : shift) ch = shifted_ascii(ch);
        key = keys::printable(ch);
      } else if (code >= 57344 && code <= 63743) {
        if (auto pad = kitty_keypad(code)) key = with_modifiers(*pad, held);  // the private-use block: functional keys
      } else if (code >= 128) {
        key = unicode_key(shift != caps_lock ? upper_latin1(static_cast<char32_t>(code))
                                             : static_cast<char32_t>(code));
      }
  }
  if (key) out.push_back(key_event(*key));
}

void dispatch_csi(const CsiParams& params, char final_byte, std::vector<InputEvent>& out) {
  if (params.prefix == '?') {
    if (final_byte == 'u') out.push_back(kind_event(InputEvent::Kind::kitty_flags));
    if (final_byte == 'c') out.push_back(kind_event(InputEvent::Kind::device_attributes));
    return;
  }
  if (params.prefix != 0 || params.is_release()) return;
  if (final_byte == 'u') {
    kitty_key(params, out);
    return;
  }
  std::optional<Key> key;
  if (final_byte == '~') {
    key = tilde_key(params.get(0, 0, 0));
  } else if (params.get(0, 0, 1) == 1) {  // "ESC [ 24 ; 80 R" is a position report, not F3
    key = letter_key(final_byte);
  }
  if (key) out.push_back(key_event(with_modifiers(*key, modifiers_of(params))));
}

// ESC and what follows: a CSI or SS3 sequence, the Linux console's
// "ESC [ [ A", or Escape itself. False while the sequence may go on.
bool decode_escape(std::string_view bytes, std::size_t& pos, std::vector<InputEvent>& out) {
  if (pos + 1 >= bytes.size()) return false;
  const char introducer = bytes[pos + 1];
  if (introducer != '[' && introducer != 'O') {
    out.push_back(key_event(keys::kEscape));  // ESC CR: Escape, then Enter
    pos += 1;
    return true;
  }
  std::size_t i = pos + 2;
  if (introducer == '[' && i < bytes.size() && bytes[i] == '[') {  // Linux console F1-F5
    if (i + 1 >= bytes.size()) return false;
    const char final_byte = bytes[i + 1];
    if (final_byte >= 'A' && final_byte <= 'E') out.push_back(key_event(keys::function(final_byte - 'A' + 1)));
    pos = i + 2;
    return true;
  }
  const std::size_t params_start = i;
  while (i < bytes.size() && static_cast<std::uint8_t>(bytes[i]) >= 0x20 &&
         static_cast<std::uint8_t>(bytes[i]) <= 0x3F) {
    ++i;
  }
  if (i >= bytes.size()) {
    if (i - pos <= kLongestSequence) return false;
    pos = i;
    return true;
  }
  const char final_byte = bytes[i];
  if (static_cast<std::uint8_t>(final_byte) < 0x40 || static_cast<std::uint8_t>(final_byte) > 0x7E) {
    pos = i;  // broken off by a control byte: drop what came so far
    return true;
  }
  const CsiParams params = parse_params(bytes.substr(params_start, i - params_start));
  if (introducer == '[') {
    dispatch_csi(params, final_byte, out);
  } else if (auto key = letter_key(final_byte); key && final_byte != 'Z') {
    out.push_back(key_event(*key));
  } else if (auto pad = keypad_key(final_byte)) {
    out.push_back(key_event(*pad));
  }
  pos = i + 1;
  return true;
}

// A typed character in UTF-8, as the code page 437 key it types. Bytes that
// make no character are dropped. False while the character may go on.
bool decode_utf8_key(std::string_view bytes, std::size_t& pos, std::vector<InputEvent>& out) {
  const Utf8Char typed = decode_utf8(bytes, pos);
  if (typed.kind == Utf8Char::Kind::incomplete) return false;
  pos += typed.length;
  if (typed.kind == Utf8Char::Kind::character) {
    if (auto key = unicode_key(typed.code_point)) out.push_back(key_event(*key));
  }
  return true;
}

// A byte below 80h: a character, or a control byte as the PC's keys give
// it. Enter is CR; a LF is Ctrl-J, the character 10.
void decode_byte(std::uint8_t byte, std::vector<InputEvent>& out) {
  switch (byte) {
    case 0x03: out.push_back(kind_event(InputEvent::Kind::interrupt)); break;
    case 0x0D: out.push_back(key_event(keys::kEnter)); break;
    case 0x09: out.push_back(key_event(kTabKey)); break;
    case 0x08: case 0x7F: out.push_back(key_event(kBackspaceKey)); break;
    default:
      out.push_back(key_event(byte < 0x20 ? control_key(byte) : keys::printable(static_cast<char>(byte))));
  }
}

}  // namespace

KeyDecoder::Step KeyDecoder::decode_one(std::string_view bytes, std::size_t& pos,
                                        std::vector<InputEvent>& out) const {
  const auto byte = static_cast<std::uint8_t>(bytes[pos]);
  bool complete = true;
  if (byte == kEsc) {
    complete = decode_escape(bytes, pos, out);
  } else if (byte >= 0x80) {
    complete = decode_utf8_key(bytes, pos, out);
  } else {
    decode_byte(byte, out);
    pos += 1;
  }
  return complete ? Step::done : Step::incomplete;
}

std::size_t KeyDecoder::decode(std::vector<InputEvent>& out) {
  std::size_t pos = 0;
  while (pos < pending_.size()) {
    if (decode_one(pending_, pos, out) == Step::incomplete) break;
  }
  pending_.erase(0, pos);
  return pos;
}

std::vector<InputEvent> KeyDecoder::feed(std::string_view bytes, std::int64_t now_us) {
  if (pending_.empty()) pending_since_us_ = now_us;
  pending_.append(bytes);
  std::vector<InputEvent> out;
  if (decode(out) > 0) pending_since_us_ = now_us;  // what is held now began in this read
  return out;
}

std::optional<std::int64_t> KeyDecoder::timeout_deadline_us() const {
  if (pending_.empty()) return std::nullopt;
  return pending_since_us_ + kEscapeTimeoutUs;
}

std::vector<InputEvent> KeyDecoder::expire(std::int64_t now_us) {
  std::vector<InputEvent> out;
  while (!pending_.empty() && now_us >= pending_since_us_ + kEscapeTimeoutUs) {
    // Nothing more came: the held Escape was pressed alone (or with Alt, as
    // in ESC [), and a cut-off UTF-8 character is dropped.
    if (pending_[0] == kEsc) out.push_back(key_event(keys::kEscape));
    pending_.erase(0, 1);
    std::size_t pos = 0;
    while (pos < pending_.size() && pending_[pos] != kEsc &&
           static_cast<std::uint8_t>(pending_[pos]) < 0x80) {
      decode_one(pending_, pos, out);  // what followed the Escape, as typed
    }
    pending_.erase(0, pos);
    decode(out);
  }
  return out;
}

}  // namespace lumo
