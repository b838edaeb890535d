#pragma once
// Signals held back while an object of these lives: a signal sent meanwhile
// comes when it ends.
#include <signal.h>

#include <initializer_list>

namespace lumo {

class SignalsHeld {
 public:
  explicit SignalsHeld(std::initializer_list<int> signals) {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : signals) sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &before_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_{};
};

// The interrupt signals, for a change on disk that must not be cut off
// halfway: one that a signal's clean-up would not know to undo.
class InterruptsHeld : public SignalsHeld {
 public:
  InterruptsHeld() : SignalsHeld({SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {}
};

}  // namespace lumo
