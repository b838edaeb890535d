#include "tests/e2e_window/window_manager.h"

#include <X11/Xlib.h>

namespace lumo::test {

bool close_like_a_window_manager(const std::string& display_name, unsigned long window) {
  ::Display* x = XOpenDisplay(display_name.c_str());
  if (x == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(x, window, False, NoEventMask, &event) != 0;
  XCloseDisplay(x);
  return sent;
}

}  // namespace lumo::test
