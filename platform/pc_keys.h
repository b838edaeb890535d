#pragma once
// The PC's keyboard as its BIOS gives keys: a key of the host's keyboard,
// with the modifiers held, as the character and scan code the BIOS queues
// (Alt counts first, then Ctrl, then Shift). Every host reads its keys
// through here: the terminal's decoder, the window and the page.
#include <cstdint>
#include <optional>

#include "platform/keyboard.h"

namespace lumo {

struct HostKey {
  enum class Name : std::uint8_t {
    character,  // a key that types `character`
    enter,
    escape,
    backspace,
    tab,
    up,
    down,
    left,
    right,
    home,
    end,
    page_up,
    page_down,
    insert,
    delete_key,
    function,  // F1-F12: `number`
    keypad,    // a keypad key with Num Lock on: '0'-'9', '.', '/', '*', '-', '+', '\r' (its Enter)
    modifier,  // Shift, Ctrl or Alt alone
  };
  Name name = Name::character;
  // character: what the key types with Shift as held (a letter in either
  // case, '!' for Shift+1); with Ctrl or Alt held the key's own character
  // will do as well. Any Unicode character; the code page 437 ones type.
  char32_t character = 0;
  int number = 0;  // function: 1-12
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

struct PcKeyPress {
  enum class Kind : std::uint8_t {
    key,            // `key` goes into the BIOS queue
    lone_modifier,  // a key went down that queues nothing
    interrupt,      // Ctrl-C: the reader asks to stop
  };
  Kind kind = Kind::key;
  Key key{};
  bool operator==(const PcKeyPress&) const = default;
};

// Nothing for a key the PC's keyboard has no code for (Ctrl+digit, a
// character outside code page 437).
std::optional<PcKeyPress> pc_key(const HostKey& key);

// A character key's character with Shift held, and back (the US layout's
// pairs: 'a' and 'A', '1' and '!'); other characters as they are.
char shifted_ascii(char ch);
char unshifted_ascii(char ch);

// Hands a key or a lone modifier to the keyboard; false for the interrupt,
// which is the host's to raise.
bool press_into(Keyboard& keyboard, const PcKeyPress& press);

}  // namespace lumo
