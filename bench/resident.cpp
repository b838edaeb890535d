// What a terminal run of magview costs the machine, beside the goals: its
// peak resident memory (VmHWM) at menu 1, the shared libraries it maps then
// (none of the window's: SDL, X11, Wayland, the sound server), and the
// time from its start to the font chooser's screen. magview runs in a tmux
// pane of its own, in a fresh copy of build/magazine.
//   bench_resident [MAGVIEW]   (default: build/magview)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/magazine_dir.h"
#include "bench/shell_output.h"

namespace fs = std::filesystem;

namespace {

// Starts magview several times over, each time on a tmux server of its own, and steers it by
// polling the pane's text for two known phrases with a key press between them. While the process
// still runs, its memory peak and mapped files are read from /proc; then the server is killed and
// the magazine copy removed. main reports the largest peak, the median and best start time, and
// the libraries of the last run alone. One run that misses a screen ends the program with status
// 1, while a machine without tmux counts as a skip with status 0.
const fs::path kBuild = LUMO_BUILD_DIR;
constexpr int kRuns = 5;

// A line of /proc/PID/status, in kB.
long status_kb(int pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    // Asking for the colon too keeps a key from matching a longer name. atol skips the blanks and
    // stops at the unit, so "VmHWM:  7340 kB" gives 7340.
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  }
  return -1;
}

// The shared libraries the process maps.
std::set<std::string> mapped_libraries(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  // One library is mapped in several pieces with a line each; the set counts it once.
  std::set<std::string> libraries;
  std::string line;
  while (std::getline(in, line)) {
    const auto slash = line.find('/');
    // Anonymous memory, [heap] and [stack] have no path.
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    if (path.find(".so") != std::string::npos) libraries.insert(path);
  }
  return libraries;
}

struct Run {
  // Below zero marks a failed run, which main tests for.
  double title_seconds = -1;
  long hwm_kb = -1;
  std::set<std::string> libraries;
};

Run one_run(const std::string& magview) {
  Run result;
  const fs::path dir = lumo::bench::fresh_magazine("lumo-bench-resident");
  // A socket of its own makes a private server, so that kill-server below cannot end the user's
  // sessions.
  const std::string socket = "lumo-bench-resident-" + std::to_string(::getpid());
  const std::string tmux = "tmux -L " + socket + " ";
  const auto wait_for = [&](const std::string& text) {
    // At least 15 s in all (3000 x 5 ms), plus the time of the tmux calls.
    for (int i = 0; i < 3000; ++i) {
      if (lumo::bench::shell_output(tmux + "capture-pane -p").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  };
  const auto start = std::chrono::steady_clock::now();
  // exec replaces the pane's shell, so that pane_pid is the process of magview itself and not of a
  // shell around it.
  lumo::bench::shell_output(tmux + "new-session -d -x 80 -y 25 -c " + dir.string() + " 'exec env LUMO_FAST=1 " +
                            magview + "'");
  bool ok = wait_for("Use Coursor UP");
  result.title_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int pid = std::atoi(lumo::bench::shell_output(tmux + "display-message -p '#{pane_pid}'").c_str());
  lumo::bench::shell_output(tmux + "send-keys Enter");
  ok = ok && wait_for("a word from the editor");
  if (ok && pid > 0) {
    result.hwm_kb = status_kb(pid, "VmHWM");
    result.libraries = mapped_libraries(pid);
  } else {
    result.title_seconds = -1;
  }
  lumo::bench::shell_output(tmux + "kill-server");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // magview removes its data directory
  std::error_code ec;
  fs::remove_all(dir, ec);
  return result;
}

bool window_library(const std::string& path) {
  for (const char* name : {"libSDL2", "libX", "libxcb", "libwayland", "libpulse", "libdbus", "lumo-window"}) {
    if (path.find(name) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (lumo::bench::shell_output("command -v tmux").empty()) {
    std::printf("resident: skipped, no tmux\n");
    return 0;
  }
  const std::string magview = argc > 1 ? argv[1] : (kBuild / "magview").string();
  std::vector<Run> runs;
  for (int i = 0; i < kRuns; ++i) {
    Run r = one_run(magview);
    if (r.title_seconds < 0) {
      std::printf("resident: magview did not reach menu 1\n");
      return 1;
    }
    runs.push_back(std::move(r));
  }
  std::vector<double> titles;
  long hwm = 0;
  for (const Run& r : runs) {
    titles.push_back(r.title_seconds);
    hwm = std::max(hwm, r.hwm_kb);
  }
  std::sort(titles.begin(), titles.end());
  const Run& last = runs.back();
  std::printf("magview in a terminal (tmux), %d runs:\n", kRuns);
  std::printf("  peak resident at menu 1 (VmHWM): %.1f MB  (goal: at most 8 MB)\n", static_cast<double>(hwm) / 1024.0);
  std::printf("  shared libraries mapped: %zu\n", last.libraries.size());
  int window_libraries = 0;
  for (const std::string& path : last.libraries) {
    if (!window_library(path)) continue;
    ++window_libraries;
    std::printf("    a window's library: %s\n", path.c_str());
  }
  std::printf("  of them the window's (SDL, X11, Wayland, the sound server): %d  (goal: none)\n", window_libraries);
  // Of five sorted times, index 5 / 2 = 2 is the middle one.
  std::printf("  start to the font chooser: median %.3f s, best %.3f s\n", titles[titles.size() / 2], titles.front());
  return 0;
}
