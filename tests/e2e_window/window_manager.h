#pragma once
// What a window manager does for the tests (Xvfb runs none), kept apart
// from Xlib's names.
#include <optional>
#include <string>

#include "tests/harness/virtual_display.h"

namespace lumo::test {

// Sends the window WM_DELETE_WINDOW, as a window manager does when the
// reader closes it. False when the display cannot be reached.
bool close_like_a_window_manager(const std::string& display_name, unsigned long window);

// Where a window stands on the screen as the X server has it (not what the
// program believes): the top left in root coordinates and the size.
struct WindowGeometry {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const WindowGeometry&) const = default;
};
std::optional<WindowGeometry> geometry_of(const std::string& display_name, unsigned long window);

// A window manager that speaks EWMH (openbox) on the display, up once
// running() (it announces itself on the root window); ended with the object.
class WindowManager {
 public:
  explicit WindowManager(const VirtualDisplay& x);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  bool running() const { return running_; }
  static bool installed();

 private:
  TempDir home_;  // openbox's settings and cache stay out of the tester's home
  pid_t pid_ = -1;
  bool running_ = false;
};

}  // namespace lumo::test
