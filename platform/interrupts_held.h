#pragma once
// The interrupt signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) held back while
// this lives, for a change on disk that must not be cut off halfway: one that
// a signal's clean-up would not know to undo. A signal sent meanwhile comes
// when it ends.
#include <signal.h>

namespace lumo {

class InterruptsHeld {
 public:
  InterruptsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &before_);
  }
  ~InterruptsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t before_{};
};

}  // namespace lumo
