#pragma once
// The desktop window lives in a library of its own, liblumo-window.so, opened
// only when a window is asked for: a terminal run maps none of SDL, X11,
// Wayland or the sound server's libraries.
//
// The library is looked for beside the program (the build tree) and then
// where an install puts it, a path relative to the program's directory
// (<prefix>/lib/x86_64-linux-gnu/lumo-magazine for <prefix>/bin); never in the current
// directory or a path taken from the environment.
#include <memory>
#include <optional>
#include <string>

#include "platform/host.h"
#include "platform/wait_loop.h"
#include "platform/window/picture_fit.h"

namespace lumo {

// A window as the programs use it: the Host, opened and closed
// (WindowHost, platform/window/window_host.h, tells the details); it waits
// as the terminal does (platform/wait_loop.h).
class WindowedHost : public WaitLoopHost {
 public:
  // Opens the window; a message when it cannot be opened.
  virtual std::optional<std::string> enter(const char* title) = 0;
  // Closes the window, keeping final_screen above the prompt. Safe to call twice.
  virtual void leave(const Display* final_screen = nullptr) = 0;
};

// What the library hands out, through its one C function.
inline constexpr int kWindowLibraryVersion = 1;
struct WindowLibrary {
  int version;  // kWindowLibraryVersion of the build that made it
  std::optional<std::string> (*unusable_reason)();
  std::unique_ptr<WindowedHost> (*make)(PixelAspect aspect, bool server_blink);
};

// The library's file name and its C function.
inline constexpr const char* kWindowLibraryFile = "liblumo-window.so";
inline constexpr const char* kWindowLibraryEntry = "lumo_window_library";

// True when the program should show a window without being asked: the build
// has one, standard input is no terminal, and a display (DISPLAY or
// WAYLAND_DISPLAY) is there. Loads nothing.
bool window_preferred();

// Why no window can be shown: the build has no window, the library cannot
// be loaded (it is missing, or it or one of its libraries fails), or the
// window's own reason
// (WindowHost::unusable_reason()). Loads the library the first time.
std::optional<std::string> window_unusable_reason();

// A window host, not yet entered; with the reason when the library cannot be loaded.
struct MadeWindow {
  std::unique_ptr<WindowedHost> host;
  std::string problem;
};
MadeWindow make_window_host(PixelAspect aspect = PixelAspect::monitor, bool server_blink = true);

}  // namespace lumo
