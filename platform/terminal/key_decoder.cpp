#include "platform/terminal/key_decoder.h"

#include <array>
#include <string_view>

#include "platform/pc_keys.h"
#include "platform/utf8.h"

namespace lumo {
namespace {

constexpr char kEsc = 0x1B;
constexpr std::size_t kLongestSequence = 64;  // anything longer is noise, dropped

InputEvent kind_event(InputEvent::Kind kind) { return InputEvent{kind, Key{}, {}}; }

HostKey named(HostKey::Name name) { return HostKey{name}; }
HostKey function_key(int number) { return HostKey{HostKey::Name::function, 0, number}; }
HostKey typed(char32_t character) { return HostKey{HostKey::Name::character, character}; }
HostKey with_ctrl(char32_t character) {
  HostKey key = typed(character);
  key.ctrl = true;
  return key;
}

// The key as the PC's keyboard gives it (platform/pc_keys.h).
void push_key(const HostKey& key, std::vector<InputEvent>& out) {
  const std::optional<PcKeyPress> press = pc_key(key);
  if (!press) return;
  switch (press->kind) {
    case PcKeyPress::Kind::key: out.push_back(InputEvent{InputEvent::Kind::key, press->key, {}}); break;
    case PcKeyPress::Kind::lone_modifier: out.push_back(kind_event(InputEvent::Kind::lone_modifier)); break;
    case PcKeyPress::Kind::interrupt: out.push_back(kind_event(InputEvent::Kind::interrupt)); break;
  }
}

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
std::optional<HostKey> tilde_key(int number) {
  using Name = HostKey::Name;
  switch (number) {
    case 1:
    case 7: return named(Name::home);
    case 2: return named(Name::insert);
    case 3: return named(Name::delete_key);
    case 4:
    case 8: return named(Name::end);
    case 5: return named(Name::page_up);
    case 6: return named(Name::page_down);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return function_key(number - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return function_key(number - 11);
    case 23:
    case 24: return function_key(number - 12);
    default: return std::nullopt;
  }
}

// Final letters of "ESC [ A", "ESC [ 1 ; 5 A", "ESC O P" ...
std::optional<HostKey> letter_key(char final_byte) {
  using Name = HostKey::Name;
  switch (final_byte) {
    case 'A': return named(Name::up);
    case 'B': return named(Name::down);
    case 'C': return named(Name::right);
    case 'D': return named(Name::left);
    case 'H': return named(Name::home);
    case 'F': return named(Name::end);
    case 'P': return function_key(1);
    case 'Q': return function_key(2);
    case 'R': return function_key(3);
    case 'S': return function_key(4);
    default: return std::nullopt;
  }
}

// Keypad keys in application mode: "ESC O p" is 0 ... "ESC O M" is Enter.
std::optional<HostKey> keypad_key(char final_byte) {
  static constexpr std::string_view kFinals = "jkmnopqrstuvwxyXM";
  static constexpr std::string_view kChars = "*+-./0123456789=\r";
  const auto pos = kFinals.find(final_byte);
  if (pos == std::string_view::npos) return std::nullopt;
  if (kChars[pos] == '=') return typed('=');  // the PC's keypad has none
  return HostKey{HostKey::Name::keypad, static_cast<char32_t>(kChars[pos])};
}

// The modifier field of "ESC [ 1 ; m A", "ESC [ n ; m ~" and kitty's "CSI
// code ; m u", less one: bit 1 Shift, 2 Alt, 4 Ctrl (Caps and Num Lock above).
HostKey with_modifiers(HostKey key, const CsiParams& params) {
  const int bits = params.get(1, 0, 1) - 1;
  key.shift = (bits & 1) != 0;
  key.alt = (bits & 2) != 0;
  key.ctrl = (bits & 4) != 0;
  return key;
}

bool is_modifier_code(int code) {
  return (code >= 57441 && code <= 57454) ||  // shift, ctrl, alt, super, hyper, meta, level 3/5
         (code >= 57358 && code <= 57360);    // caps, scroll and num lock
}

// kitty's codes of the keypad, in its private-use block.
std::optional<HostKey> kitty_keypad(int code) {
  using Name = HostKey::Name;
  if (code >= 57399 && code <= 57408) return HostKey{Name::keypad, static_cast<char32_t>('0' + code - 57399)};
  switch (code) {
    case 57409: return HostKey{Name::keypad, '.'};
    case 57410: return HostKey{Name::keypad, '/'};
    case 57411: return HostKey{Name::keypad, '*'};
    case 57412: return HostKey{Name::keypad, '-'};
    case 57413: return HostKey{Name::keypad, '+'};
    case 57414: return HostKey{Name::keypad, '\r'};
    case 57415: return typed('=');
    case 57417: return named(Name::left);
    case 57418: return named(Name::right);
    case 57419: return named(Name::up);
    case 57420: return named(Name::down);
    case 57421: return named(Name::page_up);
    case 57422: return named(Name::page_down);
    case 57423: return named(Name::home);
    case 57424: return named(Name::end);
    case 57425: return named(Name::insert);
    case 57426: return named(Name::delete_key);
    default: return std::nullopt;
  }
}

char32_t upper_latin1(char32_t cp) {
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
  return cp;
}

// kitty reports the key's own code (unshifted) and the modifiers.
// code: the key's (first field), or the third of xterm's modifyOtherKeys
// report "ESC [ 27 ; m ; code ~", whose modifiers stand where kitty's do.
void kitty_key(const CsiParams& params, int code, std::vector<InputEvent>& out) {
  using Name = HostKey::Name;
  if (params.is_release()) return;
  if (is_modifier_code(code)) {
    push_key(named(Name::modifier), out);
    return;
  }
  const bool shift = ((params.get(1, 0, 1) - 1) & 1) != 0;
  const bool caps_lock = ((params.get(1, 0, 1) - 1) & 64) != 0;
  std::optional<HostKey> key;
  switch (code) {
    case 13: key = named(Name::enter); break;
    case 27: key = named(Name::escape); break;
    case 9: key = named(Name::tab); break;
    case 8:
    case 127: key = named(Name::backspace); break;
    default:
      if (code >= 32 && code < 127) {
        char ch = static_cast<char>(code);
        const bool letter = ch >= 'a' && ch <= 'z';
        if (letter ? (shift != caps_lock) : shift) ch = shifted_ascii(ch);
        key = typed(static_cast<char32_t>(ch));
      } else if (code >= 57344 && code <= 63743) {
        key = kitty_keypad(code);  // the private-use block: functional keys
      } else if (code >= 128) {
        key = typed(shift != caps_lock ? upper_latin1(static_cast<char32_t>(code)) : static_cast<char32_t>(code));
      }
  }
  if (key) push_key(with_modifiers(*key, params), out);
}

void dispatch_csi(const CsiParams& params, char final_byte, std::vector<InputEvent>& out) {
  if (params.prefix == '?') {
    if (final_byte == 'u') out.push_back(kind_event(InputEvent::Kind::kitty_flags));
    if (final_byte == 'c') out.push_back(kind_event(InputEvent::Kind::device_attributes));
    return;
  }
  if (params.prefix != 0 || params.is_release()) return;
  if ((final_byte == 'I' || final_byte == 'O') && params.fields.size() == 1 && params.get(0, 0, -1) < 0) {
    out.push_back(kind_event(final_byte == 'I' ? InputEvent::Kind::focus_in : InputEvent::Kind::focus_out));
    return;
  }
  if (final_byte == 'u') {
    kitty_key(params, params.get(0, 0, 0), out);
    return;
  }
  std::optional<HostKey> key;
  if (final_byte == '~') {
    if (params.get(0, 0, 0) == 27) {  // modifyOtherKeys: Alt+Enter is "ESC [ 27 ; 3 ; 13 ~"
      kitty_key(params, params.get(2, 0, 0), out);
      return;
    }
    key = tilde_key(params.get(0, 0, 0));
  } else if (final_byte == 'Z') {
    key = HostKey{HostKey::Name::tab};
    key->shift = true;                    // back-tab
  } else if (params.get(0, 0, 1) == 1) {  // "ESC [ 24 ; 80 R" is a position report, not F3
    key = letter_key(final_byte);
  }
  if (!key) return;
  if (final_byte == 'Z') {
    push_key(*key, out);
  } else {
    push_key(with_modifiers(*key, params), out);
  }
}

// A terminal's answer to a status question: "ESC P", "0" or "1", "$" or
// "+", "r", the body, "ESC \\". Nothing but such an answer starts so, so
// Escape and P typed together stay two keys. False while it may go on;
// anything else leaves pos where it was.
constexpr std::size_t kLongestStatusString = 512;
bool decode_status_string(std::string_view bytes, std::size_t& pos, std::vector<InputEvent>& out, bool& is_one) {
  constexpr std::string_view kShapes[] = {"\x1bP0$r", "\x1bP1$r", "\x1bP0+r", "\x1bP1+r"};
  const std::string_view head = bytes.substr(pos, 5);
  is_one = false;
  for (const std::string_view shape : kShapes) is_one = is_one || shape.starts_with(head);
  if (!is_one) return true;
  if (head.size() < 5) return false;
  const std::size_t end = bytes.find("\x1b\\", pos + 5);
  if (end == std::string_view::npos) {
    if (bytes.size() - pos <= kLongestStatusString) return false;
    pos = bytes.size();  // no answer is this long: dropped
    return true;
  }
  InputEvent event;
  event.kind = InputEvent::Kind::status_string;
  event.text = std::string(bytes.substr(pos + 2, end - pos - 2));
  out.push_back(std::move(event));
  pos = end + 2;
  return true;
}

// kitty's answer to a graphics command: "ESC _ G", keys and a message,
// "ESC \\". Only the start-up query asks for one; when it comes after that
// step gave up waiting, it is dropped, never typed. False while it may go on.
bool skip_graphics_reply(std::string_view bytes, std::size_t& pos, bool& is_one) {
  constexpr std::string_view kStart = "\x1b_G";
  const std::string_view head = bytes.substr(pos, kStart.size());
  is_one = kStart.starts_with(head);
  if (!is_one) return true;
  if (head.size() < kStart.size()) return false;
  const std::size_t end = bytes.find("\x1b\\", pos + kStart.size());
  if (end == std::string_view::npos) {
    if (bytes.size() - pos <= kLongestStatusString) return false;
    pos = bytes.size();
    return true;
  }
  pos = end + 2;
  return true;
}

// ESC and what follows: a CSI or SS3 sequence, the Linux console's
// "ESC [ [ A", a status string, a graphics reply, or Escape itself. False while the sequence
// may go on.
bool decode_escape(std::string_view bytes, std::size_t& pos, std::vector<InputEvent>& out) {
  if (pos + 1 >= bytes.size()) return false;
  const char introducer = bytes[pos + 1];
  if (introducer == 'P') {
    bool is_status = false;
    const bool complete = decode_status_string(bytes, pos, out, is_status);
    if (is_status) return complete;
  }
  if (introducer == '_') {
    bool is_reply = false;
    const bool complete = skip_graphics_reply(bytes, pos, is_reply);
    if (is_reply) return complete;
  }
  if (introducer != '[' && introducer != 'O') {
    push_key(named(HostKey::Name::escape), out);  // ESC CR: Escape, then Enter
    pos += 1;
    return true;
  }
  std::size_t i = pos + 2;
  if (introducer == '[' && i < bytes.size() && bytes[i] == '[') {  // Linux console F1-F5
    if (i + 1 >= bytes.size()) return false;
    const char final_byte = bytes[i + 1];
    if (final_byte >= 'A' && final_byte <= 'E') push_key(function_key(final_byte - 'A' + 1), out);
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
  } else if (auto key = letter_key(final_byte)) {
    push_key(*key, out);
  } else if (auto pad = keypad_key(final_byte)) {
    push_key(*pad, out);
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
  if (typed.kind == Utf8Char::Kind::character) push_key(HostKey{HostKey::Name::character, typed.code_point}, out);
  return true;
}

// A byte below 80h: a character, or a control byte as the key that types
// it: Ctrl+letter for 1-26 (Enter is CR, a LF is Ctrl-J), Ctrl+@ for 0,
// Ctrl+\ ] ^ _ for 28-31.
void decode_byte(std::uint8_t byte, std::vector<InputEvent>& out) {
  using Name = HostKey::Name;
  switch (byte) {
    case 0x0D: push_key(named(Name::enter), out); return;
    case 0x09: push_key(named(Name::tab), out); return;
    case 0x08:
    case 0x7F: push_key(named(Name::backspace), out); return;
    default: break;
  }
  if (byte == 0) {
    push_key(with_ctrl('2'), out);
  } else if (byte <= 26) {
    push_key(with_ctrl(static_cast<char32_t>('a' + byte - 1)), out);
  } else if (byte < 0x20) {
    static constexpr std::string_view kCtrlChars = "[\\]6-";  // 27 .. 31
    push_key(with_ctrl(static_cast<char32_t>(kCtrlChars[byte - 27])), out);
  } else {
    push_key(typed(byte), out);
  }
}

}  // namespace

KeyDecoder::Step KeyDecoder::decode_one(std::string_view bytes, std::size_t& pos, std::vector<InputEvent>& out) const {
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
    if (pending_[0] == kEsc) push_key(named(HostKey::Name::escape), out);
    pending_.erase(0, 1);
    std::size_t pos = 0;
    while (pos < pending_.size() && pending_[pos] != kEsc && static_cast<std::uint8_t>(pending_[pos]) < 0x80) {
      decode_one(pending_, pos, out);  // what followed the Escape, as typed
    }
    pending_.erase(0, pos);
    decode(out);
  }
  return out;
}

}  // namespace lumo
