// The resident ANSI driver's speed: "type" of a 4 KB art file, and the
// driver's throughput side by side with libvterm on the same input, paced
// (cut at every VGA frame) and instant.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/headless_host.h"
#include "platform/machine.h"

#ifdef LUMO_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// ANSI art as the magazine's screens are made: colour changes, shaded
// blocks, cursor moves, a clear at the start; about 4 KB.
std::string make_art(std::size_t target_bytes) {
  std::string art = "\x1b[2J\x1b[1;1H";
  unsigned seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  int row = 1;
  while (art.size() < target_bytes) {
    art += "\x1b[" + std::to_string(row) + ";1H";
    int col = 1;
    while (col < 80) {
      const int run = 1 + static_cast<int>(next() % 7);
      art += "\x1b[" + std::string(next() % 2 ? "1;" : "0;") + std::to_string(30 + next() % 8) +
             ";" + std::to_string(40 + next() % 8) + "m";
      if (next() % 5 == 0) {
        art += "\x1b[" + std::to_string(1 + next() % 3) + "C";
        col += 2;
      }
      for (int i = 0; i < run && col < 80; ++i, ++col) {
        art += static_cast<char>("\xb0\xb1\xb2\xdb\xdc\xdf "[next() % 7]);
      }
    }
    art += "\r\n";
    row = row % 24 + 1;
  }
  art += "\x1b[0m";
  return art;
}

template <typename F>
double seconds_per_call(F&& f, int calls) {
  const auto start = Clock::now();
  for (int i = 0; i < calls; ++i) f();
  return std::chrono::duration<double>(Clock::now() - start).count() / calls;
}

// The fastest of a few runs: on a shared machine the others only add the
// time other processes took.
template <typename F>
double best_seconds(F&& f, int runs) {
  double best = seconds_per_call(f, 1);
  for (int i = 1; i < runs; ++i) best = std::min(best, seconds_per_call(f, 1));
  return best;
}

constexpr int kRuns = 5;

}  // namespace

int main() {
  const std::string art = make_art(4096);

  // 1. type of the 4 KB art file through the driver, file reading included.
  std::string dir_template = (std::filesystem::temp_directory_path() / "lumo-bench-XXXXXX").string();
  if (::mkdtemp(dir_template.data()) == nullptr) return 1;
  const std::filesystem::path dir = dir_template;
  std::ofstream(dir / "art.ans", std::ios::binary) << art;
  lumo::HeadlessHost host;
  lumo::Machine machine(host, dir);
  machine.console.load_driver();
  const int type_calls = 2000;
  const double type_s = seconds_per_call([&] { machine.dos.run("type art.ans"); }, type_calls);
  std::filesystem::remove_all(dir);
  std::printf("type of a %zu-byte ANSI art file through the driver: %.1f us\n", art.size(),
              type_s * 1e6);

  // 2. Throughput on the same bytes, many times over.
  std::string input;
  while (input.size() < (std::size_t{16} << 20)) input += art;
  const double mb = static_cast<double>(input.size()) / (1 << 20);

  // Paced, as the magazine types art: each write is cut where a VGA frame
  // falls. Instant (--fast): each write goes through whole.
  const auto type_input = [&] {
    for (std::size_t at = 0; at < input.size(); at += 4096) {
      machine.console.write(std::string_view(input).substr(at, 4096));
    }
  };
  const double driver_s = best_seconds(type_input, kRuns);
  machine.work.set_instant(true);
  const double instant_s = best_seconds(type_input, kRuns);
  std::printf("ANSI driver: %.1f MB of art/s paced, %.1f MB/s instant\n", mb / driver_s, mb / instant_s);
  std::fflush(stdout);

#ifdef LUMO_HAVE_VTERM
  // A terminal receives the art's glyphs as UTF-8: the same screens, with
  // the block characters as multi-byte sequences. Times compare per art.
  std::string utf8;
  for (const char c : input) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      utf8 += c;  // controls and escape sequences as they are
    } else {
      utf8 += lumo::cp437_to_utf8(byte);
    }
  }
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  // Fed in 4 KB reads, as a terminal reads its pseudo-terminal.
  const auto feed_vterm = [&] {
    for (std::size_t at = 0; at < utf8.size(); at += 4096) {
      vterm_input_write(vt, utf8.data() + at, std::min<std::size_t>(4096, utf8.size() - at));
    }
  };
  // The ratios from runs side by side, one of each in turn: a machine that
  // others load slows both alike.
  double paced_side_s = driver_s;
  double instant_side_s = instant_s;
  double vterm_s = seconds_per_call(feed_vterm, 1);
  for (int run = 0; run < kRuns; ++run) {
    machine.work.set_instant(false);
    paced_side_s = std::min(paced_side_s, seconds_per_call(type_input, 1));
    machine.work.set_instant(true);
    instant_side_s = std::min(instant_side_s, seconds_per_call(type_input, 1));
    vterm_s = std::min(vterm_s, seconds_per_call(feed_vterm, 1));
  }
  vterm_free(vt);
  std::printf("libvterm (screen layer, the same art as UTF-8): %.1f MB of art/s\n", mb / vterm_s);
  std::printf("ratio: the driver is %.1f times as fast as libvterm paced, %.1f times instant\n", vterm_s / paced_side_s,
              vterm_s / instant_side_s);
#else
  std::printf("libvterm not found at build time: no comparison\n");
#endif
  return 0;
}
