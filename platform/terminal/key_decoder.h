#pragma once
// Turns the bytes a terminal sends into PC key events. Every spelling the
// common terminals use is accepted whatever $TERM says: xterm/VTE/tmux/screen
// (ESC O P, ESC [ A, ESC [ 15 ~), rxvt (ESC [ 11 ~), the Linux console
// (ESC [ [ A), the kitty keyboard protocol (CSI ... u, CSI 1 ; m P) and
// xterm's modifyOtherKeys (CSI 27 ; m ; code ~); focus reports are events
// of their own, never keys.
// Pure: no terminal, no clock of its own; the host passes the time in.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace lumo {

struct InputEvent {
  enum class Kind {
    key,                // a key to queue
    lone_modifier,      // a modifier went down alone (kitty flag 8): queues nothing
    interrupt,          // Ctrl-C typed
    kitty_flags,        // answer to CSI ? u: the terminal speaks the kitty protocol
    device_attributes,  // answer to CSI c (DA1)
    status_string,      // a DECRQSS or XTGETTCAP answer (DCS 0/1 $/+ r ... ST): its body in text
    focus_in,           // the terminal has the focus again (CSI I, focus reports asked for)
    focus_out,          // the focus went elsewhere (CSI O)
  };
  Kind kind = Kind::key;
  Key key{};
  std::string text;
  bool operator==(const InputEvent&) const = default;
};

class KeyDecoder {
 public:
  // How long a lone Escape waits for the rest of a sequence.
  static constexpr std::int64_t kEscapeTimeoutUs = 50'000;

  // Decodes what arrived at now_us; an incomplete sequence at the end is kept
  // for the next call (or for expire()).
  std::vector<InputEvent> feed(std::string_view bytes, std::int64_t now_us);

  // When an incomplete sequence is held: the time at which expire() turns it
  // into keys (a lone Escape, then the rest as typed).
  std::optional<std::int64_t> timeout_deadline_us() const;
  std::vector<InputEvent> expire(std::int64_t now_us);

  bool holding() const { return !pending_.empty(); }

 private:
  enum class Step { done, incomplete };
  Step decode_one(std::string_view bytes, std::size_t& pos, std::vector<InputEvent>& out) const;
  std::size_t decode(std::vector<InputEvent>& out);  // bytes consumed

  std::string pending_;
  std::int64_t pending_since_us_ = 0;
};

}  // namespace lumo
