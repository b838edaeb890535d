// Alt+Enter in the window on a virtual X server, with no window manager and
// under one (openbox): full screen covers the screen with the picture at
// the largest size of its aspect, and a second Alt+Enter brings the window
// back where it stood. What the X server has, not what SDL believes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/machine.h"
#include "platform/window/window_host.h"
#include "tests/e2e_window/window_manager.h"
#include "tests/harness/picture.h"
#include "tests/harness/shell.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/virtual_display.h"

// Last: Xlib's macros (None, Bool ...) would break the headers above.
#include <SDL_syswm.h>

namespace lumo::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr Rgb kLightGrey{170, 170, 170};  // VGA colour 7, every cell's here

unsigned long x_window_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

// The whole screen, sampled every 16 pixels: how many samples are light grey.
int grey_samples(const VirtualDisplay& x, const TempDir& dir, int& samples) {
  const std::string file = (dir.path() / "root.png").string();
  run_shell(x.env() + " import -window root png24:" + shell_quote(file));
  const RgbImage root = read_png_rgb(file);
  int grey = 0;
  samples = 0;
  for (int y = 0; y < root.height; y += 16) {
    for (int px = 0; px < root.width; px += 16, ++samples) grey += root.at(px, y) == kLightGrey ? 1 : 0;
  }
  return grey;
}

void press_alt_enter(WindowHost& host) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = SDLK_RETURN;
  event.key.keysym.mod = KMOD_LALT;
  SDL_PushEvent(&event);
  host.wait(host.now_us() + 20'000, WaitReason::key);
}

TEST(FullScreen, AltEnterFillsTheScreenAndBringsTheWindowBackWithAnyOrNoWindowManager) {
  if (run_shell("command -v Xvfb && command -v import").exit_code != 0) GTEST_SKIP() << "no Xvfb or import";
  for (const bool with_manager : {false, true}) {
    SCOPED_TRACE(with_manager ? "under openbox" : "no window manager");
    if (with_manager && !WindowManager::installed()) {
      ADD_FAILURE() << "openbox missing (scripts/install-deps.sh installs it)";
      continue;
    }
    VirtualDisplay x;  // 1024x768
    ASSERT_FALSE(x.name().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", x.name().c_str(), 1);
    TempDir dir;
    WindowHost host;
    const auto refused = host.enter("full screen test");
    ASSERT_FALSE(refused.has_value()) << *refused;
    // The manager comes after the window and takes it over, as one that
    // starts late does: SDL waits for the window's mapping without a limit,
    // and an openbox still starting on a loaded machine could hold that.
    std::optional<WindowManager> manager;
    if (with_manager) {
      manager.emplace(x);
      ASSERT_TRUE(manager->running()) << "openbox did not come up";
    }
    auto machine = std::make_unique<Machine>(host, dir.path());
    for (int row = 1; row <= Display::kRows; ++row)
      for (int col = 1; col <= Display::kCols; ++col) machine->display.put(row, col, ' ', 0x77);
    const unsigned long window = x_window_of(host.window());
    ASSERT_NE(window, 0u);
    // The window as it first stands, once the server has it mapped and drawn.
    std::optional<WindowGeometry> windowed;
    int samples = 0;
    const auto settle = [&](const std::function<bool()>& done) {
      const auto give_up = Clock::now() + std::chrono::seconds(30);
      while (!done() && Clock::now() < give_up) host.wait(host.now_us() + 50'000, WaitReason::key);
      return done();
    };
    ASSERT_TRUE(settle([&] {
      windowed = geometry_of(x.name(), window);
      return windowed && windowed->w == 720 && grey_samples(x, dir, samples) > 0;
    }));
    const int grey_in_window = grey_samples(x, dir, samples);
    EXPECT_LT(grey_in_window, samples) << "the window fills the screen before Alt+Enter";

    press_alt_enter(host);
    EXPECT_TRUE(settle([&] {
      return geometry_of(x.name(), window) == WindowGeometry{0, 0, 1024, 768} &&
             grey_samples(x, dir, samples) == samples;
    })) << "full screen: the window at "
        << geometry_of(x.name(), window).value_or(WindowGeometry{}).x << ","
        << geometry_of(x.name(), window).value_or(WindowGeometry{}).y << " shows " << grey_samples(x, dir, samples)
        << " of " << samples << " samples of the picture";
    EXPECT_TRUE(host.full_screen());

    press_alt_enter(host);
    EXPECT_TRUE(settle([&] {
      return geometry_of(x.name(), window) == windowed && grey_samples(x, dir, samples) == grey_in_window;
    })) << "the window did not come back to "
        << windowed->x << "," << windowed->y;
    EXPECT_FALSE(host.full_screen());
    machine.reset();
    host.leave();
  }
}

}  // namespace
}  // namespace lumo::test
