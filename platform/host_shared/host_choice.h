#pragma once
// The one place where a program's host is chosen and made, from its
// options and the surroundings: the reader's terminal (text cells or
// pixels), a window of its own, plain lines for a pipe, or the fake clock
// that runs without anyone watching. The page has one host, made by its
// own program (web/main.cpp).
#include "platform/host.h"
#include "platform/terminal/pixel_mode.h"
#include "platform/window/picture_fit.h"

namespace lumo {

enum class HostKind {
  terminal,  // TerminalHost, with the pixel choice
  window,    // WindowHost, from liblumo-window.so (platform/window_library.h)
  lines,     // LineHost: plain lines to standard output
  headless,  // HeadlessHost: nobody at the keys, a fake clock
};

struct ScreenOptions {
  bool window = false;                          // asked for (--window)
  PixelChoice pixels = PixelChoice::automatic;  // the terminal's (--pixels)
  PixelAspect aspect = PixelAspect::monitor;    // the window's (--square-pixels)
};

// Where a program with a screen shows it: the window when asked for or
// when standard input is no terminal but a display is there
// (window_preferred()), the terminal otherwise.
HostKind screen_host(const ScreenOptions& options);

// A host not yet entered, or why none of that kind can be used here
// (checked before anything is made: no terminal, no window library, no
// video driver that shows something).
MadeHost make_host(HostKind kind, const ScreenOptions& options = {});

}  // namespace lumo
