#pragma once
// What the reader's terminal sends, read the same way by both terminal
// hosts: standard input's bytes through the key decoder, the self-pipe that
// the signal handlers write to, and one ppoll(2) over both that also wakes
// when a held Escape is due.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/host_shared/self_pipe.h"
#include "platform/terminal/key_decoder.h"

namespace lumo {

class TerminalInput {
 public:
  // clock: the host's monotonic time in microseconds, which the decoder's
  // Escape timeout is counted in.
  TerminalInput(int in_fd, std::function<std::int64_t()> clock);

  // The self-pipe's write end, for exit_guard::install.
  int wake_fd() const { return wake_.write_fd(); }

  struct Read {
    std::vector<InputEvent> events;  // in the order typed, a timed-out Escape included
    bool ended = false;              // the terminal went away: waiting on would spin
  };
  // Sleeps until wake_us (Host::kForever: no limit), bytes, a signal's wake or the
  // held Escape's time-out, whichever is first; then what came, decoded.
  Read read_until(std::int64_t wake_us);

  // Bytes that reached the program another way (typed during the start-up
  // questions), decoded as if read.
  std::vector<InputEvent> feed(std::string_view bytes);
  // A held Escape taken as typed alone, whatever the time.
  std::vector<InputEvent> flush();
  bool holding() const { return decoder_.holding(); }

 private:
  // Reads what stdin holds; false when the terminal refused (EIO).
  bool read_available(std::vector<InputEvent>& out, bool& got_any);

  int in_fd_;
  std::function<std::int64_t()> clock_;
  SelfPipe wake_;
  KeyDecoder decoder_;
};

}  // namespace lumo
