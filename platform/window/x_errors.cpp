/*
 * Turns X errors on the window's connection into a flag that the host polls, and a lost connection
 * into the end of the process by SIGHUP. Installing the handlers picks the connection and clears
 * the flag; settling first makes a poll see errors still on their way. Built without SDL's X11
 * driver, the same calls do nothing and report no loss.
 */
#include "platform/window/x_errors.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <csignal>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

#include "platform/host_shared/exit_guard.h"

namespace lumo {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

::Display* window_connection = nullptr;
volatile std::sig_atomic_t lost = 0;
XErrorHandler earlier_error_handler = nullptr;

int on_error(::Display* display, XErrorEvent* error) {
  if (display == window_connection) {
    lost = 1;  // the host's next look at its events ends the run
    return 0;
  }
  return earlier_error_handler != nullptr ? earlier_error_handler(display, error) : 0;
}

int on_io_error(::Display*) { exit_guard::end_by_signal(SIGHUP); }

}  // namespace

void install_x_error_handlers(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo reads this version, so it must be filled in first.
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  window_connection = info.info.x11.display;
  lost = 0;
  const XErrorHandler earlier = XSetErrorHandler(on_error);
  // A second install gets on_error back as the earlier handler; keeping it would make on_error
  // call itself endlessly for another connection's error.
  if (earlier != on_error) earlier_error_handler = earlier;
  XSetIOErrorHandler(on_io_error);
}

void settle_x_errors() {
  if (window_connection != nullptr) XSync(window_connection, False);
}

bool x_window_lost() { return lost != 0; }

#else

void settle_x_errors() {}

void install_x_error_handlers(SDL_Window*) {}
bool x_window_lost() { return false; }

#endif

}  // namespace lumo
