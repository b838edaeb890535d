#pragma once
// What makes every way out of the program leave the terminal as it found
// it: signal handlers, the terminate handler and an exit hook, sharing one
// set of fixed strings and the saved termios, so that a handler can restore
// the terminal with write(2) and tcsetattr(3) alone.
//
// SIGINT, SIGTERM, SIGHUP, SIGQUIT: the handler notes the signal and wakes
// the host's poll through the self-pipe; wait() then throws Interrupted. If
// no wait() takes it up within a second, or a second such signal comes, the
// handler restores the terminal itself, runs the clean-up (set_clean_up)
// and the process dies of the signal. Until uninstall() no interrupt
// signal kills the process without the clean-up.
// SIGTSTP: restore, stop (with SIGTSTP unblocked: a blocked one would make
// raise() return at once and the process spin); SIGCONT enters again and
// asks for a full redraw. SIGWINCH asks for a new size. Fatal signals
// (SIGSEGV, SIGABRT ...) restore and die as they would have.
#include <termios.h>

#include "platform/interrupts_held.h"

namespace lumo::exit_guard {

// raw is what enter() set on in_fd; saved what was there before. out_fd
// gets the fixed strings. wake_fd: the write end of the host's self-pipe.
// in_fd -1: no terminal in our hands (a window), only the signals.
void install(int in_fd, int out_fd, const termios& saved, const termios& raw, int wake_fd);
// For a program without a screen of its own (textedition): an interrupt
// signal runs the clean-up and ends the process at once; fatal signals and
// SIGTSTP/SIGCONT as above, for the modes of change_modes().
void install_without_terminal();

// The terminal modes of in_fd changed for a while (textedition's key wait
// takes single keys): until restore_modes(), every way out puts `saved`
// back, and a stop does so until the process continues.
void change_modes(int in_fd, const termios& saved, const termios& changed);
void restore_modes();

// Run on every way the signal path ends the process (the second interrupt,
// the fallback alarm, a fatal signal, std::terminate), after the terminal
// is restored and before the process dies: it must be async-signal-safe.
// The program's clean-up (the data directory's removal) goes here.
void set_clean_up(void (*clean_up)());
// Puts back the handlers that were there before install().
void uninstall();

// The kitty keyboard flags for the session are pushed, and the any-key
// wait's on top of them (a restore pops them first, a continue pushes them again).
void set_kitty_disambiguating(bool pushed);
void set_kitty_pushed(bool pushed);
// Kitty graphics images are on the screen (a restore deletes them first).
void set_kitty_images_shown(bool shown);
// The terminal's cursor has a shape and colour of ours (a restore undoes them).
void set_cursor_styled(bool styled);

// Held while a mode is sent to the terminal and its flag above set, so that
// a stop or an interrupt in between finds both or neither: a signal sent
// meanwhile comes when this ends.
class ModeChangeHeld : public SignalsHeld {
 public:
  ModeChangeHeld() : SignalsHeld({SIGTSTP, SIGCONT, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM}) {}
};

// The interrupting signal noted by a handler, 0 for none. It stays noted, so
// a later one still counts as the second.
int pending_interrupt();
// Called by wait() when it takes up the interrupt: the one-second fallback is
// no longer needed.
void cancel_fallback();
bool take_redraw_request();  // after SIGCONT
bool take_resize_request();  // after SIGWINCH

// Something more to put back on every way out (the console's font): called
// first by restore_terminal_now(), so it must be async-signal-safe. nullptr
// for none.
void set_restore_hook(void (*hook)());
// What to give back for as long as the process is stopped (the console's
// font): called by the stop's handler first, so async-signal-safe; the
// redraw asked for after SIGCONT puts the program's back. nullptr for none.
void set_stop_hook(void (*hook)());

// Async-signal-safe: runs the restore hook, pops the kitty flags pushed, resets, leaves the
// alternate screen (when install() took the screen), restores termios. Does
// nothing when not installed.
void restore_terminal_now();

// The signal path's end, for a way out that must not return (a library
// about to exit): the terminal restored, the clean-up, death by `signal`.
// Async-signal-safe.
[[noreturn]] void end_by_signal(int signal);

// Dies of the signal with its default action (after the terminal is
// restored); _exit(128 + signal) should the signal not end the process.
[[noreturn]] void die_by_signal(int signal);

// The fixed strings. Entering also asks for focus reports (CSI ? 1004 h:
// CSI I and CSI O) and for keys with modifiers in xterm's modifyOtherKeys
// form (CSI > 4 ; 2 m: Alt+Enter as CSI 27;3;13 ~; level 1 leaves
// Alt+Enter, Alt- and Ctrl-letters as they were); leaving undoes both. Both
// go before the pen's reset: a terminal that took CSI > ... m for colours
// has them reset at once.
inline constexpr char kEnterSequence[] =
    "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?2004l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l"
    "\x1b[?1004h\x1b[>4;2m\x1b[0m\x1b[2J";
inline constexpr char kLeaveSequence[] = "\x1b[?2026l\x1b[r\x1b[>4m\x1b[?1004l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
// The terminal cursor's own shape (DECSCUSR 0) and colour (OSC 112), where
// the sixel mode set them.
inline constexpr char kCursorRestore[] = "\x1b[0 q\x1b]112\x1b\\";
// kitty's keyboard flags: disambiguated keys for the whole session (Escape,
// Alt- and Ctrl- chords as CSI ... u), and on top of them, for an any-key
// wait, every key as CSI ... u with a lone modifier reported too. Each push
// is undone by one pop.
inline constexpr char kKittyDisambiguate[] = "\x1b[>1u";
inline constexpr char kKittyPush[] = "\x1b[>9u";
inline constexpr char kKittyPop[] = "\x1b[<u";
// Every image placed, with its data (kitty graphics: a=d,d=A).
inline constexpr char kKittyDeleteImages[] = "\x1b_Ga=d,d=A,q=2\x1b\\";

}  // namespace lumo::exit_guard
