// The pixel mode of the terminal: bytes the kitty graphics protocol and
// sixel send for a highlight move in menu 1, a page turn in the first
// article, a full screen of that page and of the font chooser (whose shaded
// background is the hardest to pack), at a few cell sizes, and the time to
// encode a full screen. Goals: a highlight move under 8 KB, a page turn under 40 KB,
// a full screen under 80 KB (sixel) and 40 KB (kitty), encoding under 2 ms.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/magazine_dir.h"
#include "platform/headless_host.h"
#include "platform/machine.h"
#include "platform/terminal/pixel_renderer.h"
#include "platform/terminal/renderer.h"
#include "services/runtime.h"
#include "viewer/flow.h"

namespace {

struct StopScript {};

struct Figures {
  std::size_t highlight = 0;
  std::size_t page_turn = 0;
  std::size_t full = 0;
  std::size_t chooser = 0;
  double encode_ms = 0;
  double idle_us = 0;
};

// The processor time of one frame of an unchanged display, as an idle wake
// presents it: a second apart, in the phase of each.
template <typename Frame>
double idle_frame_us(std::int64_t now_us, Frame frame) {
  constexpr int kWakes = 20'000;
  frame(now_us);
  const auto start = std::chrono::steady_clock::now();
  std::size_t sent = 0;
  for (int wake = 1; wake <= kWakes; ++wake) sent += frame(now_us + std::int64_t{wake} * 1'000'000);
  const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  if (sent != 0) std::printf("  an idle wake sent %zu bytes\n", sent);
  return us / kWakes;
}

// Runs the viewer to the first article's second page, counting what the
// renderer sends at every present, as the terminal host sends it.
// In menu 1, text_idle_us (when given) gets the text renderer's idle frame.
Figures measure(lumo::PixelMode mode, lumo::CellPixels cell, double* text_idle_us = nullptr) {
  const std::filesystem::path dir = lumo::bench::fresh_magazine("lumo-bench-pixels");
  lumo::HeadlessHost host;
  lumo::Machine machine(host, dir);
  machine.work.set_instant(true);
  lumo::Runtime rt(machine);
  lumo::Viewer viewer(rt);
  lumo::PixelRenderer renderer(mode, cell);
  std::size_t sent = 0;
  host.set_present_hook(
      [&](const lumo::Display& display, std::int64_t now_us) { sent += renderer.frame(display, now_us, {}).size(); });
  Figures figures;
  auto full_screen = [&] {
    renderer.invalidate();
    return renderer.frame(machine.display, host.now_us(), {}).size();
  };
  int key_waits = 0;
  std::size_t mark = 0;
  host.set_idle_hook([&](lumo::WaitReason reason, std::int64_t) {
    if (reason != lumo::WaitReason::key) return;
    switch (++key_waits) {
      // one line for each key wait
      // clang-format off
      case 1: figures.chooser = full_screen(); machine.keyboard.press(lumo::keys::kEnter); break;  // the font chooser
      case 2: mark = sent; machine.keyboard.press(lumo::keys::kDown); break;  // menu 1
      case 3:
        figures.highlight = sent - mark;
        figures.idle_us = idle_frame_us(host.now_us(), [&](std::int64_t now_us) {
          return renderer.frame(machine.display, now_us, {}).size();
        });
        if (text_idle_us != nullptr) {
          lumo::Renderer text;
          *text_idle_us = idle_frame_us(host.now_us(), [&](std::int64_t now_us) {
            return text.frame(machine.display, lumo::shown_phase(now_us, {}).blink_lit).size();
          });
        }
        machine.keyboard.press(lumo::keys::kUp);
        break;
      case 4: machine.keyboard.press(lumo::keys::kEnter); break;  // the first article
      case 5: mark = sent; machine.keyboard.press(lumo::keys::kDown); break;  // its first page
      // clang-format on
      case 6: {
        figures.page_turn = sent - mark;
        constexpr int kRounds = 50;
        const std::int64_t now_us = host.now_us();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) {
          renderer.invalidate();
          figures.full = renderer.frame(machine.display, now_us, {}).size();
        }
        figures.encode_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kRounds;
        throw StopScript{};
      }
    }
  });
  try {
    lumo::run_magview(viewer);
  } catch (const StopScript&) {
  } catch (const lumo::ProgramEnd&) {
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return figures;
}

}  // namespace

int main() {
  std::printf(
      "bytes sent in the pixel modes (goals: highlight < 8 KB, page turn < 40 KB,\n"
      "full screen < 80 KB sixel / < 40 KB kitty, encode < 2 ms), and the processor\n"
      "time of an idle wake's frame in menu 1 (goal: no more than the text cells')\n");
  std::printf("  %-6s %-6s %10s %10s %12s %8s %10s %8s\n", "mode", "cell", "highlight", "page turn", "full screen",
              "chooser", "encode ms", "idle us");
  double text_idle_us = 0;
  for (const lumo::PixelMode mode : {lumo::PixelMode::sixel, lumo::PixelMode::kitty}) {
    for (const lumo::CellPixels cell : {lumo::CellPixels{9, 16}, lumo::CellPixels{6, 13}, lumo::CellPixels{9, 18},
                                        lumo::CellPixels{10, 20}, lumo::CellPixels{18, 32}}) {
      const Figures f = measure(mode, cell, text_idle_us == 0 ? &text_idle_us : nullptr);
      const std::string size = std::to_string(cell.width) + "x" + std::to_string(cell.height);
      std::printf("  %-6s %-6s %10zu %10zu %12zu %8zu %10.2f %8.3f\n", std::string(lumo::pixel_mode_name(mode)).c_str(),
                  size.c_str(), f.highlight, f.page_turn, f.full, f.chooser, f.encode_ms, f.idle_us);
    }
  }
  std::printf("  text cells' idle wake's frame in menu 1: %.3f us\n", text_idle_us);
  return 0;
}
