// The real terminal layer on a pseudo-terminal: idle CPU of a key-polling
// program, bytes sent for a one-cell change, and the time from a key press
// to the changed cell reaching the terminal.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/display.h"
#include "platform/host_shared/system_clock.h"
#include "platform/keyboard.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_host.h"

namespace {

// Counts the renderer's bytes in-process, then forks a child for each latency or idle run. The
// child drives a real TerminalHost on the slave end of a pty, while the parent plays the terminal
// on the master: it reads the output, answers the attributes question and, for latency, types the
// keys. Idle figures come back over a separate pipe, since the child's standard output is the pty.
// The runs follow one another, and a bare polling loop in the parent gives the figure to compare
// with.
constexpr std::int64_t kIdleSeconds = 5;
constexpr int kLatencyPresses = 200;
constexpr std::uint8_t kSmiley[] = {0x01, 0x02};  // ☺ ☻: bytes no escape sequence holds
// The same two glyphs as kSmiley, in the same order: the child picks by answered % 2 and the
// parent expects by press % 2, both counting from 0.
constexpr const char* kSmileyUtf8[] = {"\xE2\x98\xBA", "\xE2\x98\xBB"};

// CPU seconds of this process: utime + stime (fields 14 and 15) of /proc/self/stat.
double proc_cpu_seconds() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  // The command name in parentheses may itself hold blanks or a ')', so the split starts after the
  // last one. Skipping ") " lands on field 3, where the index below begins.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14 || index == 15) ticks += std::stol(field);
    if (index == 15) break;
  }
  // Ticks are coarse: at 100 a second, one tick over 5 s is already 0.2 % of a core. That is why
  // getrusage is reported beside it.
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double rusage_cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Neighbouring cells in a row always differ, as the character cycles through 0xB0 to 0xB2: cell
// (1, 1) gets 0xB0 + 2. The blinking cell has bit 7 of its attribute set (0x8C).
void fill_screen(lumo::Display& display, bool blinking) {
  for (int row = 1; row <= lumo::Display::kRows; ++row) {
    for (int col = 1; col <= lumo::Display::kCols; ++col) {
      display.put(row, col, static_cast<std::uint8_t>(0xB0 + (row + col) % 3), 0x1E);
    }
  }
  if (blinking) display.put(12, 40, '*', 0x8C);
}

// --- the program on the pty (child side) ---

void idle_loop(lumo::TerminalHost& host, lumo::Keyboard& keyboard, bool long_wait, int report_fd) {
  const double proc_before = proc_cpu_seconds();
  const double rusage_before = rusage_cpu_seconds();
  const std::int64_t start = host.now_us();
  const std::int64_t end = start + kIdleSeconds * 1'000'000;
  // A wait may return before its deadline, so the clock decides when the run is over.
  while (host.now_us() < end) {
    if (long_wait) {
      host.wait(end, lumo::WaitReason::key);  // a wait for a key: only the blink wakes it
    } else {
      // About 50 wake-ups a second, the rate run_baseline repeats without the host.
      host.wait(host.now_us() + 20'000, lumo::WaitReason::key);  // a poll_key that found nothing
    }
    keyboard.clear();
  }
  const double wall = static_cast<double>(host.now_us() - start) / 1e6;
  // Two percentages of one core on one line, which run_idle parses with sscanf: 0.05 s of
  // processor time in 5 s gives 1.0.
  const std::string line = std::to_string(100.0 * (proc_cpu_seconds() - proc_before) / wall) + " " +
                           std::to_string(100.0 * (rusage_cpu_seconds() - rusage_before) / wall) + "\n";
  [[maybe_unused]] const ssize_t ignored = ::write(report_fd, line.data(), line.size());
}

void latency_loop(lumo::TerminalHost& host, lumo::Display& display, lumo::Keyboard& keyboard) {
  // Counts keys, not waits, because one wait can bring in several keys.
  for (int answered = 0; answered < kLatencyPresses;) {
    host.wait(host.now_us() + 20'000, lumo::WaitReason::key);
    while (keyboard.take()) {
      display.put(1, 1, kSmiley[answered % 2], 0x1E);  // shown by the next wait's present()
      ++answered;
    }
  }
  // Without this last wait the answer to the final key would not be presented before the host
  // leaves.
  host.wait(host.now_us() + 50'000, lumo::WaitReason::key);
}

// setsid has to come before the open: only a session leader without a terminal acquires one that
// way. The end is _exit, so that text still buffered by the parent's stdio at the fork is not
// written a second time.
[[noreturn]] void run_child(const char* slave, const std::string& scenario, int report_fd) {
  ::setsid();
  const int tty = ::open(slave, O_RDWR);  // becomes the controlling terminal
  ::dup2(tty, STDIN_FILENO);
  ::dup2(tty, STDOUT_FILENO);
  lumo::TerminalHost host;
  lumo::Display display;
  lumo::Keyboard keyboard;
  host.enter("");
  host.attach(display, keyboard);
  fill_screen(display, scenario.find("blink") != std::string::npos);
  host.present();
  if (scenario == "latency") {
    latency_loop(host, display, keyboard);
  } else {
    idle_loop(host, keyboard, scenario == "key-wait-blink", report_fd);
  }
  host.leave(nullptr);
  ::_exit(0);
}

// --- the terminal (parent side) ---

struct Pty {
  int master = -1;
  std::string slave;
};

Pty open_pty() {
  Pty pty;
  // O_NOCTTY keeps the pty from becoming the benchmark's own controlling terminal.
  pty.master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ::grantpt(pty.master);
  ::unlockpt(pty.master);
  // ptsname returns a static buffer; the string keeps a copy.
  pty.slave = ::ptsname(pty.master);
  // A new pty has size 0 x 0, so the size is set here, before the child starts.
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  ::ioctl(pty.master, TIOCSWINSZ, &size);
  return pty;
}

// Reads what the program sends; answers the primary device attributes
// question as a terminal without the kitty protocol does.
std::string read_some(int master, int timeout_ms) {
  pollfd input{master, POLLIN, 0};
  // Timeout, hang-up and read error all come back as an empty string; callers cannot tell them
  // apart.
  if (::poll(&input, 1, timeout_ms) <= 0) return {};
  char buffer[65536];
  const ssize_t got = ::read(master, buffer, sizeof buffer);
  if (got <= 0) return {};
  std::string bytes(buffer, static_cast<std::size_t>(got));
  if (bytes.find("\x1b[c") != std::string::npos) {
    [[maybe_unused]] const ssize_t ignored = ::write(master, "\x1b[?62;22c", 9);
  }
  return bytes;
}

double run_idle(const std::string& scenario) {
  Pty pty = open_pty();
  int report[2];
  if (::pipe(report) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) run_child(pty.slave.c_str(), scenario, report[1]);
  ::close(report[1]);
  std::atomic<bool> done{false};
  // Someone must keep reading while the main thread blocks on the report pipe, or the child would
  // stall once the pty's buffer is full. The 100 ms timeout bounds how late the thread notices
  // done.
  std::thread drain([&] {
    while (!done) read_some(pty.master, 100);
  });
  char text[128] = {};
  // The parent has closed its own write end, so a child that dies without reporting gives 0 here
  // and the figures stay at -1.
  const ssize_t got = ::read(report[0], text, sizeof text - 1);
  done = true;
  drain.join();
  ::waitpid(child, nullptr, 0);
  ::close(pty.master);
  double proc_percent = -1;
  double rusage_percent = -1;
  if (got > 0) std::sscanf(text, "%lf %lf", &proc_percent, &rusage_percent);
  std::printf("idle CPU, %s: %.3f %% of a core (/proc/self/stat over %llds), %.4f %% (getrusage)\n",
              scenario.c_str(), proc_percent, static_cast<long long>(kIdleSeconds), rusage_percent);
  return proc_percent;
}

void run_latency() {
  Pty pty = open_pty();
  const pid_t child = ::fork();
  if (child == 0) run_child(pty.slave.c_str(), "latency", -1);
  // wait for the first full frame
  std::string seen;
  while (seen.find("\x1b[?2026l") == std::string::npos) seen += read_some(pty.master, 1000);
  std::vector<double> latencies_us;
  for (int press = 0; press < kLatencyPresses; ++press) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Empties what is left from earlier presses, so that only output read after this key can
    // match.
    while (!read_some(pty.master, 0).empty()) {
    }
    const std::int64_t pressed = lumo::monotonic_now_us();
    [[maybe_unused]] const ssize_t ignored = ::write(pty.master, "x", 1);
    std::string out;
    // Output is collected across reads, so a glyph split between two of them is still found.
    while (out.find(kSmileyUtf8[press % 2]) == std::string::npos) {
      const std::string more = read_some(pty.master, 1000);
      // A second of silence gives up on this press, yet its time still enters the figures.
      if (more.empty()) break;
      out += more;
    }
    latencies_us.push_back(static_cast<double>(lumo::monotonic_now_us() - pressed));
  }
  ::waitpid(child, nullptr, 0);
  ::close(pty.master);
  // The percentiles are plain indices into the sorted times: of 200, the median is at 100, the
  // 90th at 180, the 99th at 198.
  std::sort(latencies_us.begin(), latencies_us.end());
  std::printf("key press to screen: median %.0f us, 90th percentile %.0f us, 99th %.0f us, max %.0f us "
              "(%d presses)\n",
              latencies_us[latencies_us.size() / 2], latencies_us[latencies_us.size() * 9 / 10],
              latencies_us[latencies_us.size() * 99 / 100], latencies_us.back(), kLatencyPresses);
}

// For comparison: the same 20 ms wake-ups with nothing but ppoll(2).
void run_baseline() {
  // Nothing is ever written to this pipe and both ends stay open, so only the timeout ends a poll.
  int fds[2];
  if (::pipe(fds) != 0) return;
  // The process has already used time in the earlier runs; only the difference counts.
  const double before = rusage_cpu_seconds();
  const std::int64_t start = lumo::monotonic_now_us();
  while (lumo::monotonic_now_us() - start < kIdleSeconds * 1'000'000) {
    pollfd input{fds[0], POLLIN, 0};
    const timespec timeout{0, 20'000'000};
    ::ppoll(&input, 1, &timeout, nullptr);
  }
  const double wall = static_cast<double>(lumo::monotonic_now_us() - start) / 1e6;
  std::printf("baseline, bare ppoll every 20 ms: %.4f %% of a core (getrusage)\n",
              100.0 * (rusage_cpu_seconds() - before) / wall);
  ::close(fds[0]);
  ::close(fds[1]);
}

void run_bytes() {
  for (lumo::ColourMode mode : {lumo::ColourMode::indexed256, lumo::ColourMode::truecolor,
                                lumo::ColourMode::plain16}) {
    lumo::Display display;
    fill_screen(display, false);
    lumo::Renderer renderer(mode);
    // One renderer makes all three frames, and their order matters: the full screen first, then
    // one changed cell, then its right-hand neighbour in the same colours.
    const std::size_t full = renderer.frame(display, true).size();
    display.put(12, 40, 'X', 0x4F);
    const std::size_t one_cell = renderer.frame(display, true).size();
    display.put(12, 41, 'Y', 0x4F);
    const std::size_t next_cell = renderer.frame(display, true).size();
    const char* name = mode == lumo::ColourMode::indexed256 ? "256-colour"
                       : mode == lumo::ColourMode::truecolor ? "24-bit" : "plain";
    std::printf("bytes, %s: full screen %zu, one-cell change %zu, the next cell beside it %zu\n", name, full,
                one_cell, next_cell);
  }
}

}  // namespace

int main() {
  run_bytes();
  run_latency();
  run_idle("idle");
  run_idle("idle-blink");
  run_idle("key-wait-blink");
  run_baseline();
  return 0;
}
