// A small program on the real terminal layer, for the end-to-end tests: it
// shows a known screen, lists the keys it gets, and ends on 'q' (with
// --final it leaves its last screen above the prompt). 'b' keeps it busy
// without waiting until a signal ends it; 'a' starts an any-key wait; 't' throws
// an exception nobody catches, 'x' calls exit(3) and 'z' raises SIGSEGV.
// Every key it takes is also noted in probe.keys, one a line.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/terminal/terminal_host.h"

namespace {

void write_text(lumo::Display& display, int row, int col, std::string_view text, std::uint8_t attr) {
  for (char ch : text) {
    if (col > lumo::Display::kCols) break;
    display.put(row, col++, static_cast<std::uint8_t>(ch), attr);
  }
}

const char* mode_name(lumo::ColourMode mode) {
  switch (mode) {
    case lumo::ColourMode::plain16: return "plain16";
    case lumo::ColourMode::indexed256: return "indexed256";
    case lumo::ColourMode::truecolor: return "truecolor";
  }
  return "?";
}

void draw_fixed_screen(lumo::Display& display, const lumo::TerminalHost& host) {
  display.clear_rows(1, 25, 0x07);
  write_text(display, 1, 1, "PROBE READY", 0x1F);
  for (int colour = 0; colour < 16; ++colour) {  // colour c on background 7 - c mod 8
    display.put(3, 1 + colour, '#', static_cast<std::uint8_t>(((7 - colour % 8) << 4) | colour));
  }
  for (int byte = 0; byte < 256; ++byte) {
    display.put(5 + byte / 64, 1 + byte % 64, static_cast<std::uint8_t>(byte), 0x07);
  }
  write_text(display, 10, 1, "BLINK", 0x8E);
  const std::string mode = std::string("mode ") + mode_name(host.colour_mode()) +
                           (host.kitty_protocol() ? " kitty" : " legacy");
  write_text(display, 12, 1, mode, 0x07);
  display.set_hardware_cursor(20, 5);
}

void show_keys(lumo::Display& display, const std::vector<std::string>& keys, std::uint64_t presses) {
  display.clear_rows(2, 2, 0x07);
  std::string line = "keys:";
  const std::size_t first = keys.size() > 12 ? keys.size() - 12 : 0;
  for (std::size_t i = first; i < keys.size(); ++i) line += " " + keys[i];
  write_text(display, 2, 1, line, 0x07);
  display.clear_rows(14, 14, 0x07);
  write_text(display, 14, 1, "presses " + std::to_string(presses), 0x07);
}

std::string key_name(lumo::Key key) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X:%02X", key.ch, key.scan);
  return text;
}

}  // namespace

// A probe that cannot set up dies loudly: the test reads that as a failure.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  bool final_screen = false;
  for (int i = 1; i < argc; ++i) final_screen |= std::string_view(argv[i]) == "--final";
  if (auto reason = lumo::TerminalHost::unusable_reason()) {
    std::fprintf(stderr, "%s\n", reason->c_str());
    return 1;
  }
  std::ofstream("probe.pid") << ::getpid() << "\n";
  lumo::TerminalHost host;
  lumo::Display display;
  lumo::Keyboard keyboard;
  host.enter("");
  host.attach(display, keyboard);
  draw_fixed_screen(display, host);
  std::vector<std::string> keys;
  bool any_key_wait = false;
  try {
    for (;;) {
      show_keys(display, keys, keyboard.presses());
      host.wait(lumo::Host::kForever, lumo::WaitReason::key);
      if (any_key_wait) {
        host.end_any_key_wait();
        any_key_wait = false;
      }
      while (auto key = keyboard.take()) {
        keys.push_back(key_name(*key));
        std::ofstream("probe.keys", std::ios::app) << keys.back() << "\n";
        if (key->ch == 'q') {
          show_keys(display, keys, keyboard.presses());
          host.leave(final_screen ? &display : nullptr);
          std::printf("probe done\n");
          return 0;
        }
        if (key->ch == 'b') {
          write_text(display, 16, 1, "busy", 0x07);
          host.present();
          for (;;) std::this_thread::sleep_for(std::chrono::seconds(10));
        }
        if (key->ch == 't') throw std::runtime_error("nobody catches this");  // std::terminate
        if (key->ch == 'x') std::exit(3);                                       // no leave()
        if (key->ch == 'z') ::raise(SIGSEGV);
        if (key->ch == 'a') {
          host.begin_any_key_wait();
          any_key_wait = true;
        }
      }
    }
  } catch (const lumo::Interrupted& interrupted) {
    host.leave(nullptr);
    std::printf("probe interrupted %d\n", interrupted.signal);
    std::fflush(stdout);
    if (interrupted.signal != 0) lumo::TerminalHost::die_by_signal(interrupted.signal);
    return 130;
  }
}
