/*
 * Acts on and asks about windows over short-lived X connections of its own, one opened and closed
 * per call. It also runs openbox as a child process: the constructor starts it and polls the root
 * window until the manager has announced itself or 30 seconds pass. The destructor ends the child.
 */
#include "tests/e2e_window/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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
  // With an empty event mask the server delivers the event to the client that created the window.
  const bool sent = XSendEvent(x, window, False, NoEventMask, &event) != 0;
  // XSendEvent only queues the request; closing the connection flushes it to the server.
  XCloseDisplay(x);
  return sent;
}

std::optional<WindowGeometry> geometry_of(const std::string& display_name, unsigned long window) {
  ::Display* x = XOpenDisplay(display_name.c_str());
  if (x == nullptr) return std::nullopt;
  std::optional<WindowGeometry> out;
  XWindowAttributes attributes{};
  Window child = 0;
  int root_x = 0, root_y = 0;
  // The attributes' own x and y are relative to the parent, which may be a manager's frame, so the
  // window's origin is translated to the root.
  if (XGetWindowAttributes(x, window, &attributes) != 0 &&
      XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &root_x, &root_y, &child) != 0) {
    out = WindowGeometry{root_x, root_y, attributes.width, attributes.height};
  }
  XCloseDisplay(x);
  return out;
}

namespace {

bool announced(const std::string& display_name) {
  ::Display* x = XOpenDisplay(display_name.c_str());
  if (x == nullptr) return false;
  bool found = false;
  // True means don't create the atom: None says that nobody on this server has named it yet.
  const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True);
  if (check != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A missing property also returns Success, with a count of 0.
    found = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                               &data) == Success &&
            count == 1;
    if (data != nullptr) XFree(data);
  }
  XCloseDisplay(x);
  return found;
}

}  // namespace

bool WindowManager::installed() { return ::access("/usr/bin/openbox", X_OK) == 0; }

WindowManager::WindowManager(const VirtualDisplay& x) {
  if (!installed() || x.name().empty()) return;
  pid_ = spawn({"/usr/bin/openbox"}, home_.path(), {x.env(), "HOME=" + home_.path().string()});
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (pid_ > 0 && !running_ && std::chrono::steady_clock::now() < give_up) {
    running_ = announced(x.name());
    if (!running_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

WindowManager::~WindowManager() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // wait_exit comes back negative while openbox still runs; home_ is destroyed only after this
  // body, once the child has been dealt with.
  if (wait_exit(pid_, std::chrono::seconds(10)) < 0) {
    ::kill(pid_, SIGKILL);
    wait_exit(pid_, std::chrono::seconds(10));
  }
}

}  // namespace lumo::test
