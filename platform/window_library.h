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
#include "platform/window/picture_fit.h"

namespace lumo {

// What the library hands out, through its one C function.
inline constexpr int kWindowLibraryVersion = 2;
struct WindowLibrary {
  int version;  // kWindowLibraryVersion of the build that made it
  std::optional<std::string> (*unusable_reason)();
  // A WindowHost (platform/window/window_host.h), not yet entered.
  std::unique_ptr<Host> (*make)(PixelAspect aspect, bool server_blink);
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

// A window host, not yet entered; with the reason when the library cannot be
// loaded. The programs make it through make_host (platform/host_shared/host_choice.h).
MadeHost make_window_host(PixelAspect aspect = PixelAspect::monitor, bool server_blink = true);

}  // namespace lumo
