#include "platform/host_shared/exit_guard.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>

#include "platform/fd_io.h"

namespace lumo::exit_guard {
namespace {

constexpr std::array kInterruptSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::array kControlSignals = {SIGTSTP, SIGCONT, SIGWINCH, SIGALRM};
constexpr int kFallbackSeconds = 1;

// Everything a handler touches: plain data, written before the handlers go in.
struct Guard {
  int in_fd = -1;   // whose termios we changed
  int out_fd = -1;  // where the screen goes
  int wake_fd = -1;
  termios saved{};
  termios raw{};
  volatile sig_atomic_t installed = 0;      // the handlers are in place
  volatile sig_atomic_t modes_changed = 0;  // raw stands on in_fd, saved must go back
  volatile sig_atomic_t screen_taken = 0;   // the enter sequence went to out_fd
  volatile sig_atomic_t kitty_disambiguating = 0;
  volatile sig_atomic_t kitty_pushed = 0;
  volatile sig_atomic_t kitty_images = 0;
  volatile sig_atomic_t cursor_styled = 0;
  volatile sig_atomic_t pending_interrupt = 0;
  volatile sig_atomic_t redraw = 0;
  volatile sig_atomic_t resize = 0;
  volatile sig_atomic_t entered_again = 0;      // by on_continue, while on_stop waits
  volatile sig_atomic_t defers_interrupts = 0;  // a wait() takes them up
  void (*clean_up)() = nullptr;
};
Guard guard;

struct SavedAction {
  int signal = 0;
  struct sigaction action {};
  bool replaced = false;
};
std::array<SavedAction, kInterruptSignals.size() + kFatalSignals.size() + kControlSignals.size()> saved_actions{};
std::terminate_handler previous_terminate = nullptr;
void (*volatile restore_hook)() = nullptr;
void (*volatile stop_hook)() = nullptr;
bool exit_hook_registered = false;

void write_fixed(const char* text, std::size_t length) { write_fully(guard.out_fd, {text, length}); }

template <std::size_t N>
void write_fixed(const char (&text)[N]) {
  write_fixed(text, N - 1);
}

void wake() {
  if (guard.wake_fd < 0) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(guard.wake_fd, &byte, 1);
}

// Restores what the reader had, but keeps the guard: a stop comes back.
void leave_for_now() {
  if (guard.screen_taken != 0) {
    if (guard.kitty_images != 0) write_fixed(kKittyDeleteImages);
    if (guard.cursor_styled != 0) write_fixed(kCursorRestore);
    if (guard.kitty_pushed != 0) write_fixed(kKittyPop);
    if (guard.kitty_disambiguating != 0) write_fixed(kKittyPop);
    write_fixed(kLeaveSequence);
  }
  if (guard.modes_changed != 0) ::tcsetattr(guard.in_fd, TCSANOW, &guard.saved);
}

// The end of every signal path: the terminal back, the clean-up, death.
[[noreturn]] void restore_clean_up_and_die(int signal) {
  restore_terminal_now();
  if (guard.clean_up != nullptr) guard.clean_up();
  die_by_signal(signal);
}

void on_interrupt(int signal) {
  const int saved_errno = errno;
  // No wait takes it up (textedition); the second one: no more waiting.
  if (guard.defers_interrupts == 0 || guard.pending_interrupt != 0) restore_clean_up_and_die(signal);
  guard.pending_interrupt = signal;
  wake();
  ::alarm(kFallbackSeconds);
  errno = saved_errno;
}

void on_fallback_alarm(int) {
  const int signal = guard.pending_interrupt;
  if (signal == 0) return;
  restore_clean_up_and_die(signal);
}

void on_fatal(int signal) { restore_clean_up_and_die(signal); }

// Raw mode and the alternate screen again, and a full redraw asked for.
void enter_again() {
  if (guard.installed == 0) return;
  if (guard.modes_changed != 0) ::tcsetattr(guard.in_fd, TCSANOW, &guard.raw);
  if (guard.screen_taken != 0) {
    write_fixed(kEnterSequence);
    if (guard.kitty_disambiguating != 0) write_fixed(kKittyDisambiguate);
    if (guard.kitty_pushed != 0) write_fixed(kKittyPush);
    guard.redraw = 1;
    wake();
  }
  guard.entered_again = 1;
}

void on_stop(int) {
  const int saved_errno = errno;
  if (void (*hook)() = stop_hook; hook != nullptr) hook();
  if (guard.installed != 0) leave_for_now();
  guard.entered_again = 0;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &fallback, &ours);
  sigset_t stop_only;
  sigemptyset(&stop_only);
  sigaddset(&stop_only, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop_only, nullptr);  // blocked, raise() would return at once
  ::raise(SIGTSTP);
  // Continued, and on_continue has entered again; or the stop was discarded
  // (an orphaned process group does not stop), and nobody has.
  ::sigaction(SIGTSTP, &ours, nullptr);
  if (guard.entered_again == 0) enter_again();
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  enter_again();
  errno = saved_errno;
}

void on_resize(int) {
  const int saved_errno = errno;
  guard.resize = 1;
  wake();
  errno = saved_errno;
}

void handle(SavedAction& slot, int signal, void (*handler)(int), bool respect_ignored) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  sigdelset(&action.sa_mask, SIGCONT);  // must reach us while on_stop waits in raise()
  // A background job that touches the terminal must stop, not take it over.
  sigdelset(&action.sa_mask, SIGTTOU);
  sigdelset(&action.sa_mask, SIGTTIN);
  for (int fatal : kFatalSignals) sigdelset(&action.sa_mask, fatal);
  action.sa_flags = SA_RESTART;
  slot.signal = signal;
  ::sigaction(signal, nullptr, &slot.action);
  slot.replaced = !(respect_ignored && slot.action.sa_handler == SIG_IGN);
  if (slot.replaced) ::sigaction(signal, &action, nullptr);
}

void on_terminate() {
  restore_terminal_now();
  if (guard.clean_up != nullptr) guard.clean_up();
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
}

// exit() from anywhere (a library's error path too) cleans up as a signal
// does; after the program's own end there is nothing left to remove.
void at_exit() {
  restore_terminal_now();
  if (guard.clean_up != nullptr) guard.clean_up();
}

void set_exit_hooks() {
  previous_terminate = std::set_terminate(on_terminate);
  if (!exit_hook_registered) {
    std::atexit(at_exit);
    exit_hook_registered = true;
  }
}

// deferred: interrupts are taken up by the host's waits, which also want
// a new size (a window's host takes SIGWINCH as a terminal's does).
void install_handlers(bool deferred) {
  std::size_t slot = 0;
  // Signals the caller of the program chose to ignore (nohup, a background
  // job) stay ignored.
  for (int signal : kInterruptSignals) handle(saved_actions[slot++], signal, on_interrupt, true);
  for (int signal : kFatalSignals) handle(saved_actions[slot++], signal, on_fatal, false);
  handle(saved_actions[slot++], SIGTSTP, on_stop, true);
  handle(saved_actions[slot++], SIGCONT, on_continue, false);
  if (deferred) {
    handle(saved_actions[slot++], SIGWINCH, on_resize, false);
    handle(saved_actions[slot++], SIGALRM, on_fallback_alarm, false);
  }
  set_exit_hooks();
}

}  // namespace

void install(int in_fd, int out_fd, const termios& saved, const termios& raw, int wake_fd) {
  guard.in_fd = in_fd;
  guard.out_fd = out_fd;
  guard.wake_fd = wake_fd;
  guard.saved = saved;
  guard.raw = raw;
  guard.kitty_disambiguating = 0;
  guard.kitty_pushed = 0;
  guard.kitty_images = 0;
  guard.cursor_styled = 0;
  guard.pending_interrupt = 0;
  guard.redraw = 0;
  guard.resize = 0;
  guard.defers_interrupts = 1;
  guard.modes_changed = in_fd >= 0 ? 1 : 0;
  guard.screen_taken = in_fd >= 0 ? 1 : 0;
  guard.installed = 1;
  install_handlers(true);
}

void install_without_terminal() {
  guard.pending_interrupt = 0;
  guard.defers_interrupts = 0;
  guard.modes_changed = 0;
  guard.screen_taken = 0;
  guard.installed = 1;
  install_handlers(false);
}

void change_modes(int in_fd, const termios& saved, const termios& changed) {
  guard.modes_changed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  guard.in_fd = in_fd;
  guard.saved = saved;
  guard.raw = changed;
  // A handler sees the flag only with the modes it stands for.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  guard.modes_changed = 1;
  ::tcsetattr(in_fd, TCSANOW, &changed);
}

void restore_modes() {
  if (guard.modes_changed == 0) return;
  ::tcsetattr(guard.in_fd, TCSANOW, &guard.saved);
  guard.modes_changed = 0;
}

void set_clean_up(void (*clean_up)()) { guard.clean_up = clean_up; }

void uninstall() {
  if (guard.installed == 0) return;
  ::alarm(0);
  for (SavedAction& slot : saved_actions) {
    if (slot.replaced) ::sigaction(slot.signal, &slot.action, nullptr);
    slot.replaced = false;
  }
  std::set_terminate(previous_terminate);
  guard.installed = 0;
  guard.modes_changed = 0;
  guard.screen_taken = 0;
  guard.kitty_disambiguating = 0;
  guard.kitty_pushed = 0;
  guard.kitty_images = 0;
  guard.cursor_styled = 0;
}

void set_kitty_disambiguating(bool pushed) { guard.kitty_disambiguating = pushed ? 1 : 0; }
void set_kitty_pushed(bool pushed) { guard.kitty_pushed = pushed ? 1 : 0; }

void set_kitty_images_shown(bool shown) { guard.kitty_images = shown ? 1 : 0; }
void set_cursor_styled(bool styled) { guard.cursor_styled = styled ? 1 : 0; }
int pending_interrupt() { return guard.pending_interrupt; }
void cancel_fallback() { ::alarm(0); }

bool take_redraw_request() {
  if (guard.redraw == 0) return false;
  guard.redraw = 0;
  return true;
}

bool take_resize_request() {
  if (guard.resize == 0) return false;
  guard.resize = 0;
  return true;
}

void end_by_signal(int signal) { restore_clean_up_and_die(signal); }

void set_restore_hook(void (*hook)()) { restore_hook = hook; }
void set_stop_hook(void (*hook)()) { stop_hook = hook; }

void restore_terminal_now() {
  if (void (*hook)() = restore_hook; hook != nullptr) hook();
  if (guard.installed == 0) return;
  guard.installed = 0;
  leave_for_now();
}

void die_by_signal(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace lumo::exit_guard
