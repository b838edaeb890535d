#pragma once
// A headless run of the viewer's screens in a scratch copy of a magazine
// directory: fake clock, scripted keys, the screen readable whenever the
// program waits for a key.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "platform/headless_host.h"
#include "platform/machine.h"
#include "services/runtime.h"
#include "tests/harness/paths.h"
#include "tests/harness/screen.h"
#include "tests/harness/snapshot.h"
#include "tests/harness/temp_dir.h"
#include "viewer/flow.h"

namespace lumo::test {

namespace fs = std::filesystem;

inline bool have_magazine() { return fs::exists(magazine_dir() / "data.dat"); }

#define LUMO_NEED_MAGAZINE()                                        \
  if (!::lumo::test::have_magazine())                               \
  GTEST_SKIP() << "no magazine at " << ::lumo::test::magazine_dir() \
               << " (the build lays it out from issue/)"

// Ends a scripted run from the idle hook.
struct StopRun {};

class ViewerRun {
 public:
  // Each action runs when the program waits for a key with nothing queued.
  using Action = std::function<void(ViewerRun&)>;

  explicit ViewerRun(bool copy_magazine = true) {
    if (copy_magazine && have_magazine()) {
      ::lumo::test::copy_magazine(dir.path());
    }
    host.set_idle_hook([this](WaitReason reason, std::int64_t deadline_us) {
      if (on_wait) on_wait(reason, deadline_us);
      if (reason != WaitReason::key) return;
      if (script.empty()) throw StopRun{};
      Action next = std::move(script.front());
      script.pop_front();
      next(*this);
    });
  }

  void press(Key key) { machine.keyboard.press(key); }
  void then(Action action) { script.push_back(std::move(action)); }
  void then_press(Key key) {
    then([key](ViewerRun& run) { run.press(key); });
  }

  // Runs the loop from `first` until the script runs out (true) or the
  // program ends (false; exit_code holds its code).
  bool run_from(ScreenId first) {
    return run_script([&] { run_screens(viewer, first); });
  }
  // The same from magview's start.
  bool run_magview_script() {
    return run_script([&] { run_magview(viewer); });
  }

  const Display& display() const { return machine.display; }
  // Row text and attributes, columns from..to.
  std::string row(int r, int from = 1, int to = 80) const {
    return machine.display.row_text(r, from, to);
  }
  std::uint8_t attr(int r, int c) const { return machine.display.at(r, c).attr; }
  const std::vector<std::string>& commands() const { return machine.command_log; }

  TempDir dir;
  HeadlessHost host;
  Machine machine{host, dir.path()};
  Runtime rt{machine};
  Viewer viewer{rt};
  std::deque<Action> script;
  std::function<void(WaitReason, std::int64_t)> on_wait;
  int exit_code = -1;

 private:
  bool run_script(const std::function<void()>& program) {
    try {
      program();
    } catch (const StopRun&) {
      return true;
    } catch (const ProgramEnd& end) {
      exit_code = end.exit_code;
      return false;
    }
    return true;
  }
};

}  // namespace lumo::test
