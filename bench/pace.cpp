// The pace of the PC and what reaches the terminal, beside the goals:
//  - emulated pace (fake clock): art typed per second, the unpack's seconds;
//  - bytes a menu's highlight move and a pager's page turn send, beside a
//    full repaint of the same screen;
//  - magview waiting in menu 1 in real terminals, the pixel modes beside
//    the text cells: its processor time over 20 s (the scheduler's count)
//    and the bytes it wrote meanwhile (/proc/<pid>/io), in tmux (text
//    cells: the terminal's own cursor), xterm -ti vt340 (sixel: xterm's
//    own cursor standing in for the VGA's) and kitty (kitty graphics: the
//    cursor an animation kitty runs), the last two on a virtual X server of their
//    own (Xvfb, software OpenGL). Menu 1 is recognised by its content: the
//    text in tmux, the red of the highlighted entry in a grab of the window.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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
using lumo::bench::shell_output;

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

// Processor time of a process in seconds, from the scheduler's nanosecond
// count; negative when the process is gone.
double process_cpu_seconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  in >> ns;
  return static_cast<double>(ns) / 1e9;
}

// Bytes the process passed to write(2) and its kin; negative when unknown.
long long process_bytes_written(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = -1;
  while (in >> key >> value) {
    if (key == "wchar:") return value;
  }
  return -1;
}

const fs::path kMagview = kBuild / "magview";
constexpr int kIdleSeconds = 20;

bool wait_until(const std::function<bool()>& done, int seconds) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < give_up) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

int number_of(const std::string& text) { return text.empty() ? -1 : std::atoi(text.c_str()); }

// The process's cost over kIdleSeconds, printed beside the mode's name.
void measure(const char* mode, int pid) {
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the menu's frame drawn
  const double cpu_before = process_cpu_seconds(pid);
  const long long bytes_before = process_bytes_written(pid);
  std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
  const double cpu = process_cpu_seconds(pid) - cpu_before;
  const long long bytes = process_bytes_written(pid) - bytes_before;
  std::printf("%-28s %8.2f ms  %7.4f %% of a core  %7lld bytes written in %d s\n", mode, cpu * 1e3,
              100.0 * cpu / kIdleSeconds, bytes, kIdleSeconds);
}

void text_cells_in_tmux() {
  if (shell_output("command -v tmux").empty()) {
    std::printf("text cells (tmux): skipped, no tmux\n");
    return;
  }
  const fs::path dir = fresh_magazine("lumo-bench-pixel-idle-tmux");
  const std::string tmux = "tmux -L lumo-bench-pixel-idle-" + std::to_string(::getpid()) + " ";
  shell_output(tmux + "new-session -d -x 80 -y 25 -c " + dir.string() + " 'LUMO_FAST=1 " + kMagview.string() +
               "; sleep 60'");
  const auto shows = [&](const char* text) {
    return wait_until([&] { return shell_output(tmux + "capture-pane -p").find(text) != std::string::npos; }, 30);
  };
  bool ok = shows("Use Coursor UP");
  shell_output(tmux + "send-keys Enter");
  ok = ok && shows("a word from the editor");
  const int pid = number_of(shell_output(tmux + "list-panes -F '#{pane_pid}' | xargs pgrep -P"));
  if (ok && pid > 0) measure("text cells (tmux)", pid);
  else std::printf("text cells (tmux): magview did not reach menu 1\n");
  shell_output(tmux + "kill-server");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // magview removes its data directory
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// A virtual X server on a display number nobody uses, gone with the object.
struct VirtualX {
  int number = -1;
  int pid = -1;
  VirtualX() {
    for (int n = 150; n < 250 && pid < 0; ++n) {
      if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
        continue;
      pid = number_of(shell_output("Xvfb :" + std::to_string(n) +
                                   " -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & echo $!"));
      number = n;
    }
    if (!wait_until([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(number)); }, 10)) pid = -1;
  }
  ~VirtualX() {
    if (pid > 0) ::kill(pid, SIGTERM);
  }
  std::string env() const { return "DISPLAY=:" + std::to_string(number) + " "; }
};

// Pixels of the highlighted entry's red (VGA colour 4) in the middle of
// rows 6 to 9 of the window: menu 1 stands.
bool shows_menu1(const VirtualX& x, const std::string& window, const fs::path& grab) {
  shell_output(x.env() + "import -window " + window + " png24:" + grab.string() + " 2>/dev/null");
  int width = 0, height = 0;
  if (std::sscanf(shell_output("identify -format '%w %h' " + grab.string() + " 2>/dev/null").c_str(), "%d %d", &width,
                  &height) != 2) {
    return false;
  }
  const std::string area = std::to_string(width * 3 / 10) + "x" + std::to_string(height * 4 / 25) + "+" +
                           std::to_string(width * 35 / 100) + "+" + std::to_string(height / 5);
  const std::string red = shell_output("convert " + grab.string() + " -crop " + area +
                                       " +repage -fuzz 1% -fill black +opaque 'srgb(170,0,0)' -fill white -opaque "
                                       "'srgb(170,0,0)' -format '%[fx:round(mean*w*h)]' info: 2>/dev/null");
  return number_of(red) > 200;
}

// The cells around menu 1's cursor (rows 6 to 8, columns 1 to 3) grabbed
// until two grabs differ: the cursor blinks.
bool cursor_blinks(const VirtualX& x, const std::string& window, const fs::path& grab) {
  std::string first;
  return wait_until(
      [&] {
        shell_output(x.env() + "import -window " + window + " png24:" + grab.string() + " 2>/dev/null");
        int width = 0, height = 0;
        if (std::sscanf(shell_output("identify -format '%w %h' " + grab.string() + " 2>/dev/null").c_str(), "%d %d",
                        &width, &height) != 2) {
          return false;
        }
        const std::string area = std::to_string(width * 3 / 80) + "x" + std::to_string(height * 3 / 25) + "+0+" +
                                 std::to_string(height * 5 / 25);
        const std::string cells =
            shell_output("convert " + grab.string() + " -crop " + area + " +repage txt:- 2>/dev/null | md5sum");
        if (first.empty()) first = cells;
        return cells != first;
      },
      10);
}

void in_x_terminal(const char* mode, const std::string& command) {
  const std::string tool = command.substr(0, command.find(' '));
  if (shell_output("for t in Xvfb xdotool import convert " + tool + "; do command -v $t; done | wc -l") != "5\n") {
    std::printf("%s: skipped, Xvfb, xdotool, ImageMagick or %s missing\n", mode, tool.c_str());
    return;
  }
  const VirtualX x;
  if (x.pid < 0) {
    std::printf("%s: skipped, Xvfb did not start\n", mode);
    return;
  }
  const fs::path dir = fresh_magazine("lumo-bench-pixel-idle-x");
  const int terminal = number_of(shell_output("cd " + dir.string() + " && " + x.env() +
                                              "LIBGL_ALWAYS_SOFTWARE=1 LUMO_FAST=1 TMUX= STY= " + command + " " +
                                              kMagview.string() + " >/dev/null 2>&1 & echo $!"));
  int pid = -1;
  std::string window;
  bool ok = wait_until(
      [&] {
        pid = number_of(shell_output("pgrep -P " + std::to_string(terminal) + " -x magview"));
        window = shell_output(x.env() + "xdotool search --pid " + std::to_string(terminal) + " 2>/dev/null | tail -1");
        // The chooser's picture is out (the first full screen).
        return pid > 0 && !window.empty() && process_bytes_written(pid) > 10'000;
      },
      30);
  if (!window.empty()) window.pop_back();
  if (ok) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    shell_output(x.env() + "xdotool windowfocus --sync " + window + " key Return");
    ok = wait_until([&] { return shows_menu1(x, window, dir / "grab.png"); }, 60);
  }
  // Focused (a click: a window manager would give it so), its cursor seen
  // in both looks, as a reader sees it.
  if (ok) {
    shell_output(x.env() + "xdotool mousemove --window " + window + " 4 4 click 1");
    ok = cursor_blinks(x, window, dir / "cell.png");
    if (!ok) std::printf("%s: the cursor in menu 1 did not blink\n", mode);
  } else {
    std::printf("%s: magview did not reach menu 1\n", mode);
  }
  if (ok) measure(mode, pid);
  if (terminal > 0) ::kill(terminal, SIGTERM);
  wait_until([&] { return pid <= 0 || process_cpu_seconds(pid) < 0; }, 10);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

int main() {
  emulated_pace();
  terminal_bytes();
  std::printf("magview waiting in menu 1, %d s:\n", kIdleSeconds);
  text_cells_in_tmux();
  in_x_terminal("sixel (xterm -ti vt340)", "xterm -ti vt340 -geometry 80x25 -e");
  in_x_terminal("kitty graphics (kitty)",
                "kitty --config NONE -o initial_window_width=80c -o initial_window_height=25c");
  return 0;
}
