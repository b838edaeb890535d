// The pace of the PC and what reaches the terminal, beside the goals:
//  - emulated pace (fake clock): art typed per second, the unpack's seconds;
//  - bytes a menu's highlight move and a pager's page turn send, beside a
//    full repaint of the same screen;
//  - processor time of magview waiting in menu 1 in a real terminal (tmux).
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "bench/magazine_dir.h"
#include "bench/shell_output.h"
#include "platform/headless_host.h"
#include "platform/machine.h"
#include "platform/terminal/renderer.h"
#include "services/runtime.h"
#include "viewer/flow.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBuild = LUMO_BUILD_DIR;

using lumo::bench::fresh_magazine;

double seconds_of(lumo::HeadlessHost& host, lumo::Machine& machine, const std::string& line) {
  machine.work.settle();
  const std::int64_t start = host.now_us();
  machine.dos.run(line);
  machine.work.settle();
  return static_cast<double>(host.now_us() - start) / 1e6;
}

void emulated_pace() {
  const fs::path dir = fresh_magazine("lumo-bench-pace");
  lumo::HeadlessHost host;
  lumo::Machine machine(host, dir);
  double title = 0;
  for (const char* line : {"md .\\data", "copy data.dat .\\data\\data.exe >nul", "cd .\\data"}) {
    title += seconds_of(host, machine, line);
  }
  const double unpack = seconds_of(host, machine, "data.exe a >nul:");
  title += unpack;
  machine.console.load_driver();
  std::printf("emulated pace (fake clock, the rates of docs/pace.md):\n");
  std::printf("  unpack (data.exe a): %.2f s; the title's four command lines %.2f s  (goal: a second or two)\n", unpack,
              title);
  for (const char* art : {"start1.ans", "start1.cls", "backg.ans", "end.ans"}) {
    const auto bytes = fs::file_size(machine.dos.current_directory() / art);
    const double s = seconds_of(host, machine, std::string("type ") + art);
    std::printf("  type %-10s %5ju bytes in %.3f s: %.0f bytes/s  (goal: 4-8 KB in 0.1-0.25 s)\n", art,
                static_cast<std::uintmax_t>(bytes), s, static_cast<double>(bytes) / s);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

struct StopScript {};

// Counts what a terminal is sent at each present, as the real host sends it.
void terminal_bytes() {
  const fs::path dir = fresh_magazine("lumo-bench-pace-bytes");
  lumo::HeadlessHost host;
  lumo::Machine machine(host, dir);
  machine.work.set_instant(true);  // the same bytes for the menu and the pager, sooner
  lumo::Runtime rt(machine);
  lumo::Viewer viewer(rt);
  lumo::Renderer renderer;
  std::size_t sent = 0;
  host.set_present_hook(
      [&](const lumo::Display& display, std::int64_t) { sent += renderer.frame(display, true).size(); });
  int key_waits = 0;
  std::size_t mark = 0;
  std::size_t highlight = 0;
  std::size_t page_turn = 0;
  std::size_t full = 0;
  host.set_idle_hook([&](lumo::WaitReason reason, std::int64_t) {
    if (reason != lumo::WaitReason::key) return;
    switch (++key_waits) {
      // one line for each key wait
      // clang-format off
      case 1: machine.keyboard.press(lumo::keys::kEnter); break;  // the font chooser
      case 2: mark = sent; machine.keyboard.press(lumo::keys::kDown); break;  // menu 1
      case 3: highlight = sent - mark; machine.keyboard.press(lumo::keys::kUp); break;
      case 4: machine.keyboard.press(lumo::keys::kEnter); break;  // the first article
      case 5: mark = sent; machine.keyboard.press(lumo::keys::kDown); break;  // its first page
      // clang-format on
      case 6: {
        page_turn = sent - mark;
        renderer.invalidate();
        full = renderer.frame(machine.display, true).size();
        throw StopScript{};
      }
    }
  });
  try {
    lumo::run_magview(viewer);
  } catch (const StopScript&) {
  } catch (const lumo::ProgramEnd&) {
  }
  std::printf("bytes sent to the terminal (256 colours):\n");
  std::printf("  full repaint of the pager's screen: %zu\n", full);
  std::printf("  highlight move in menu 1: %zu  (goal: near 130)\n", highlight);
  std::printf("  page turn in the first article: %zu = %.2f full repaints  (goal: under 0.25)\n", page_turn,
              full > 0 ? static_cast<double>(page_turn) / static_cast<double>(full) : 0.0);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// Processor time of a process in seconds, from the scheduler's nanosecond count.
double process_cpu_seconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  in >> ns;
  return static_cast<double>(ns) / 1e9;
}

// magview in a tmux pane of its own, waiting in menu 1.
void menu_idle() {
  if (lumo::bench::shell_output("command -v tmux").empty()) {
    std::printf("menu idle: skipped, no tmux\n");
    return;
  }
  const fs::path dir = fresh_magazine("lumo-bench-pace-idle");
  const std::string socket = "lumo-bench-pace-" + std::to_string(::getpid());
  const std::string tmux = "tmux -L " + socket + " ";
  lumo::bench::shell_output(tmux + "new-session -d -x 80 -y 25 -c " + dir.string() + " 'LUMO_FAST=1 " +
                            (kBuild / "magview").string() + "; sleep 60'");
  const auto wait_for = [&](const std::string& text) {
    for (int i = 0; i < 600; ++i) {
      if (lumo::bench::shell_output(tmux + "capture-pane -p").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  bool ok = wait_for("Use Coursor UP");
  lumo::bench::shell_output(tmux + "send-keys Enter");
  ok = ok && wait_for("a word from the editor");
  const std::string pid_text = lumo::bench::shell_output("pgrep -n -f '^" + (kBuild / "magview").string() + "'");
  const int pid = pid_text.empty() ? -1 : std::atoi(pid_text.c_str());
  if (ok && pid > 0) {
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the frame's animation is done
    constexpr int kSeconds = 10;
    const double before = process_cpu_seconds(pid);
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    const double after = process_cpu_seconds(pid);
    std::printf("menu idle: magview in menu 1 used %.4f %% of a core over %d s (goal: at most 0.05 %%)\n",
                100.0 * (after - before) / kSeconds, kSeconds);
  } else {
    std::printf("menu idle: magview did not reach menu 1\n");
  }
  lumo::bench::shell_output(tmux + "kill-server");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // magview removes its data directory
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

int main() {
  emulated_pace();
  terminal_bytes();
  menu_idle();
  return 0;
}
