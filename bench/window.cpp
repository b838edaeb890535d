// The window's figures: rendering and presenting one 720x400 frame (the
// whole picture redrawn: a new font every frame), and a menu waiting for a
// key in the window, as a share of one core beside the same key loop on a
// host that only sleeps (the runtime's own share, the floor), with the
// times the waiting thread woke a second.
//
// Needs a display: xvfb-run -s '-screen 0 1024x768x24' build/bench_window
// Under Wayland alone (a compositor, no X server for the program), e.g.
// weston in Xvfb, a private XDG_RUNTIME_DIR (0700) set:
//   xvfb-run -s '-screen 0 1024x768x24' sh -c 'weston --backend=x11-backend.so
//     --use-pixman --socket=bench & sleep 2; env -u DISPLAY WAYLAND_DISPLAY=bench
//     build/bench_window'
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/clocks.h"
#include "bench/sleeping_host.h"
#include "platform/machine.h"
#include "platform/rom_font.h"
#include "platform/vga_picture.h"
#include "platform/window/window_host.h"
#include "services/runtime.h"

namespace {

using bench::cpu_us;
using bench::monotonic_us;
using bench::SleepingHost;

// A menu-like screen: a frame of line drawing, text in colours.
void draw_menu(lumo::Runtime& rt) {
  rt.set_colour(15, 1);
  rt.clear_window();
  for (int row = 7; row <= 17; ++row) {
    rt.set_cursor(row, 20);
    rt.print_text("\xB3  Entry of the menu, row " + std::to_string(row) + "          \xB3");
  }
  rt.set_cursor(19, 1);
}

// How often this thread has gone to sleep so far: each sleep ends in a wake.
long sleeps_of_this_thread() {
  std::ifstream status("/proc/thread-self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(line.find(':') + 1));
  return 0;
}

double share_of_a_core(lumo::Runtime& rt, std::int64_t length_us, long& polls) {
  const std::int64_t wall_start = monotonic_us();
  const std::int64_t cpu_start = cpu_us();
  polls = 0;
  while (monotonic_us() - wall_start < length_us) {
    rt.poll_key();
    ++polls;
  }
  return 100.0 * static_cast<double>(cpu_us() - cpu_start) / static_cast<double>(monotonic_us() - wall_start);
}

struct IdleFigure {
  double share = 0;
  long polls = 0;
  double wakes_a_second = 0;
  std::uint64_t frames = 0;
  std::int64_t hand_over_us = 0;  // from the menu's first poll until the server blinks
};

// A menu waiting for a key in a window of its own; with the server's blink,
// measured once the server has it (learning its frame clock takes a moment,
// once a window).
IdleFigure menu_waiting(bool server_blink, std::int64_t length_us) {
  IdleFigure out;
  lumo::WindowHost host(lumo::PixelAspect::monitor, server_blink);
  if (const auto reason = host.enter("bench_window")) {
    std::fprintf(stderr, "bench_window: %s\n", reason->c_str());
    return out;
  }
  lumo::Machine machine(host, std::filesystem::current_path());
  lumo::Runtime rt(machine);
  draw_menu(rt);
  const std::int64_t start = monotonic_us();
  while (server_blink && !host.server_blinks() && monotonic_us() - start < 5'000'000) rt.poll_key();
  out.hand_over_us = monotonic_us() - start;
  const std::uint64_t frames_before = host.frames();
  const long sleeps_before = sleeps_of_this_thread();
  const std::int64_t wall_start = monotonic_us();
  try {
    out.share = share_of_a_core(rt, length_us, out.polls);
  } catch (const lumo::Interrupted&) {
  }
  out.wakes_a_second = static_cast<double>(sleeps_of_this_thread() - sleeps_before) * 1e6 /
                       static_cast<double>(monotonic_us() - wall_start);
  out.frames = host.frames() - frames_before;
  host.leave();
  return out;
}

}  // namespace

int main() {
  const char* display = std::getenv("DISPLAY");
  if ((display == nullptr || *display == '\0') && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    std::fprintf(stderr, "bench_window needs a display: xvfb-run -s '-screen 0 1024x768x24' build/bench_window\n");
    return 1;
  }
  constexpr int kFrames = 400;
  constexpr std::int64_t kIdleUs = 10'000'000;

  // The picture alone.
  lumo::Display screen;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) screen.put(row, col, static_cast<std::uint8_t>(row * 80 + col), 0x1F);
  std::vector<std::uint8_t> fonts[2] = {{lumo::rom_font().begin(), lumo::rom_font().end()},
                                        {lumo::rom_font().begin(), lumo::rom_font().end()}};
  for (std::uint8_t& byte : fonts[1]) byte = static_cast<std::uint8_t>(~byte);
  lumo::VgaPicture picture;
  std::int64_t start = cpu_us();
  for (int i = 0; i < kFrames; ++i) {
    screen.load_font(i % 2 ? "a" : "b", fonts[i % 2]);
    picture.update(screen, lumo::VgaPhase{});
  }
  const double picture_us = static_cast<double>(cpu_us() - start) / kFrames;

  lumo::WindowHost host;
  if (const auto reason = host.enter("bench_window")) {
    std::fprintf(stderr, "bench_window: %s\n", reason->c_str());
    return 1;
  }
  const std::string driver = SDL_GetCurrentVideoDriver();
  lumo::Machine machine(host, std::filesystem::current_path());
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      machine.display.put(row, col, static_cast<std::uint8_t>(row * 80 + col), 0x1F);
  host.present();
  int w = 0, h = 0;
  SDL_GetWindowSize(host.window(), &w, &h);
  const std::uint64_t frames_before = host.frames();
  start = cpu_us();
  const std::int64_t wall_start = monotonic_us();
  for (int i = 0; i < kFrames; ++i) {
    machine.display.load_font(i % 2 ? "a" : "b", fonts[i % 2]);
    host.present();
  }
  const double frame_cpu_us = static_cast<double>(cpu_us() - start) / kFrames;
  const double frame_wall_us = static_cast<double>(monotonic_us() - wall_start) / kFrames;
  const std::uint64_t frames = host.frames() - frames_before;

  host.leave();

  // Only an X server blinks by itself.
  const IdleFigure served = driver == "x11" ? menu_waiting(true, kIdleUs) : IdleFigure{};
  const IdleFigure drawn = menu_waiting(false, kIdleUs);

  SleepingHost sleeping;
  lumo::Machine bare(sleeping, std::filesystem::current_path());
  lumo::Runtime bare_rt(bare);
  long floor_polls = 0;
  const double floor_share = share_of_a_core(bare_rt, kIdleUs, floor_polls);

  std::printf("video driver: %s\n", driver.c_str());
  std::printf("picture: %.1f us a whole 720x400 frame\n", picture_us);
  std::printf("render + present (window %dx%d, %llu frames): %.1f us processor time, %.1f us wall a frame\n", w, h,
              static_cast<unsigned long long>(frames), frame_cpu_us, frame_wall_us);
  if (driver == "x11") {
    std::printf(
        "menu waiting in the window, the X server blinking (from %.2f s on): %.3f%% of one core, %.1f wakes a "
        "second (%ld polls, %llu frames in %.0f s)\n",
        served.hand_over_us / 1e6, served.share, served.wakes_a_second, served.polls,
        static_cast<unsigned long long>(served.frames), kIdleUs / 1e6);
  }
  std::printf(
      "menu waiting in the window, every blink edge drawn by the program: %.3f%% of one core, %.1f wakes a second "
      "(%ld polls, %llu frames in %.0f s)\n",
      drawn.share, drawn.wakes_a_second, drawn.polls, static_cast<unsigned long long>(drawn.frames), kIdleUs / 1e6);
  std::printf("the same key loop sleeping without a screen: %.3f%% of one core (%ld polls)\n", floor_share,
              floor_polls);
  return 0;
}
