#pragma once
// Programs started for the tests that need an X server, and one of their own.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness/temp_dir.h"

namespace lumo::test {

// Starts args[0] in dir with standard input from /dev/null, the environment
// without DISPLAY plus env_extra (which replaces what it names), standard output and error appended to
// log (or /dev/null when empty). -1 when it cannot be started.
pid_t spawn(const std::vector<std::string>& args, const std::filesystem::path& dir,
            const std::vector<std::string>& env_extra, const std::filesystem::path& log = {});

// Waits for a child to end: its exit status (128 + N when signal N ended
// it), or -1 when it did not end in time.
int wait_exit(pid_t pid, std::chrono::seconds patience);

// Xvfb on the first free display (-displayfd), ended with the object.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  const std::string& name() const { return name_; }  // ":N", empty when it did not start
  std::string env() const { return "DISPLAY=" + name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// A Wayland compositor for the tests: weston in a window of an X display
// (Xvfb), which gives it a seat, so keys typed into its X window with xdotool
// reach the focused Wayland window. The kiosk shell shows that window
// alone, at the output's size (720x540). Ended with the object.
class Compositor {
 public:
  Compositor(const VirtualDisplay& x, const std::filesystem::path& log);
  ~Compositor();
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;
  // weston's X window once it is up, empty when it did not come up.
  const std::string& x_window() const { return x_window_; }
  // What a Wayland client needs: the socket and its private directory.
  std::vector<std::string> env() const;
  // Ends weston (SIGTERM), as when the session goes away.
  void end();

 private:
  TempDir runtime_dir_;  // XDG_RUNTIME_DIR: mkdtemp's, 0700 as it must be
  pid_t pid_ = -1;
  std::string x_window_;
};

}  // namespace lumo::test
