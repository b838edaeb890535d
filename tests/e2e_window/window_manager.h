#pragma once
// What a window manager does for the tests (Xvfb runs none), kept apart
// from Xlib's names.
#include <string>

namespace lumo::test {

// Sends the window WM_DELETE_WINDOW, as a window manager does when the
// reader closes it. False when the display cannot be reached.
bool close_like_a_window_manager(const std::string& display_name, unsigned long window);

}  // namespace lumo::test
