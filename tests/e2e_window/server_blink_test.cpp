// The blink shown by the X server: where its phase edges fall on the
// display's frames, and, on a virtual X server, a window that goes on
// blinking while the program sleeps and shows what changed once it wakes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "platform/blink_schedule.h"
#include "platform/machine.h"
#include "platform/window/server_blink.h"
#include "platform/window/window_host.h"
#include "tests/e2e_window/window_fixture.h"
#include "tests/e2e_window/window_grab.h"
#include "tests/harness/session.h"
#include "tests/harness/shell.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace lumo::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(30);

TEST(PhaseEdges, EachEdgeGoesToTheFrameItFallsInOnAnyDisplay) {
  struct Case {
    const char* display;
    double interval_us;
  };
  constexpr Case kCases[] = {{"60 Hz", 1e6 / 60},
                             {"75 Hz", 1e6 / 75},
                             {"144 Hz", 1e6 / 144},
                             {"59.94 Hz", 1e6 / 59.94},
                             {"6 Hz, slower than the blink", 1e6 / 6}};
  constexpr std::int64_t kFrom = 10'000'321;
  constexpr std::int64_t kUntil = kFrom + 4'000'000;
  for (const Case& c : kCases) {
    const FrameClock clock{5000, 9'990'000, c.interval_us};
    const std::vector<PhaseEdge> edges = phase_edges(clock, kFrom, kUntil);
    ASSERT_FALSE(edges.empty()) << c.display;
    std::int64_t vga_edges = 0;
    for (std::int64_t at = next_vga_phase_change_us(kFrom); at <= kUntil; at = next_vga_phase_change_us(at))
      ++vga_edges;
    if (c.interval_us < 114'000) {
      EXPECT_EQ(static_cast<std::int64_t>(edges.size()), vga_edges) << c.display;
    }
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const PhaseEdge& edge = edges[i];
      EXPECT_GT(edge.at_us, kFrom) << c.display;
      EXPECT_LE(edge.at_us, kUntil) << c.display;
      EXPECT_EQ(edge.phase, vga_phase_at(edge.at_us)) << c.display << ", edge " << i;
      const double frame_at =
          static_cast<double>(clock.ust) + static_cast<double>(edge.msc - clock.msc) * c.interval_us;
      EXPECT_LE(std::abs(frame_at - static_cast<double>(edge.at_us)), c.interval_us / 2 + 1)
          << c.display << ", edge " << i;
      if (i > 0) {
        EXPECT_GT(edge.msc, edges[i - 1].msc) << c.display << ": one frame, one presentation";
      }
    }
  }
}

// A window of its own on a virtual X server, its display with the cursor
// and a blinking cell.
class ServerBlinkWindow : public WindowOnVirtualDisplay {
 protected:
  void SetUp() override {
    WindowOnVirtualDisplay::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    grabber_ = XOpenDisplay(x_.name().c_str());
    ASSERT_NE(grabber_, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(host_.window(), &info), SDL_TRUE);
    window_ = info.info.x11.window;
  }
  void TearDown() override {
    if (grabber_ != nullptr) XCloseDisplay(grabber_);
    WindowOnVirtualDisplay::TearDown();
  }

  Display& screen() { return machine_->display; }

  // The window as the server shows it, at 720x400.
  RgbImage grab() {
    RgbImage out;
    XImage* image = XGetImage(grabber_, window_, 0, 0, 720, 540, AllPlanes, ZPixmap);
    if (image == nullptr) return out;
    RgbImage full{720, 540, {}};
    for (int y = 0; y < 540; ++y) {
      for (int x = 0; x < 720; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        full.rgb.push_back(static_cast<std::uint8_t>((pixel >> 16) & 0xFF));
        full.rgb.push_back(static_cast<std::uint8_t>((pixel >> 8) & 0xFF));
        full.rgb.push_back(static_cast<std::uint8_t>(pixel & 0xFF));
      }
    }
    XDestroyImage(image);
    return unstretched(full);
  }

  // Key waits of a second, as a menu's, until the server has the blink.
  bool wait_for_the_hand_over() {
    const auto give_up = Clock::now() + kPatience;
    while (!host_.server_blinks() && Clock::now() < give_up) host_.wait(host_.now_us() + 1'000'000, WaitReason::key);
    slept_ = Clock::now();
    return host_.server_blinks();
  }

  // Before a grab: the program sleeps in a key wait of a second, as a
  // menu's, every two seconds (the server's queue of pictures lasts four,
  // and only a wait tops it up; grabs and their comparisons take long in
  // the sanitizer build), then to the middle of the next stretch of the
  // card's phase that wanted(phase) takes: grabs at a steady pace can fall
  // on the same look of a blink again and again.
  template <typename Wanted>
  void sleep_into_phase(Wanted wanted) {
    if (Clock::now() - slept_ > std::chrono::seconds(2)) {
      host_.wait(host_.now_us() + 1'000'000, WaitReason::key);
      slept_ = Clock::now();
    }
    const std::int64_t now = host_.now_us();
    std::int64_t from = now;
    for (int stretch = 0; stretch < 8; ++stretch) {
      const std::int64_t until = next_vga_phase_change_us(from);
      const std::int64_t middle = from + (until - from) / 2;
      if (wanted(vga_phase_at(from)) && middle >= now) {
        std::this_thread::sleep_for(std::chrono::microseconds(middle - now));
        return;
      }
      from = until;
    }
  }

  ::Display* grabber_ = nullptr;
  Window window_ = 0;
  Clock::time_point slept_ = Clock::now();
};

TEST_F(ServerBlinkWindow, BlinksWhileTheProgramSleepsAndShowsWhatChangedWhenItWakes) {
  screen().put_run(5, 10, "Steady text", 0x1F);
  screen().put_run(8, 30, "BLINK", 0x8E);  // yellow, blinking
  screen().set_hardware_cursor(12, 40);
  ASSERT_TRUE(wait_for_the_hand_over()) << "the blink never went to the X server";

  // The program only sleeps from here on: whatever blinks, the server does.
  const std::uint64_t frames = host_.frames();
  const std::array<RgbImage, 4> phases = phase_pictures(screen());
  const auto shows = [&](const RgbImage& shot, int row, int col, bool cursor, bool blink) {
    return same_cell(shot, phases[static_cast<std::size_t>(phase_index({blink, cursor}))], row, col);
  };
  bool cursor_seen[2] = {false, false};
  bool blink_seen[2] = {false, false};
  const auto give_up = Clock::now() + kPatience;
  while (!(cursor_seen[0] && cursor_seen[1] && blink_seen[0] && blink_seen[1]) && Clock::now() < give_up) {
    sleep_into_phase([&](VgaPhase phase) { return !cursor_seen[phase.cursor_lit] || !blink_seen[phase.blink_lit]; });
    const RgbImage shot = grab();
    ASSERT_FALSE(shot.empty());
    ASSERT_EQ(mismatches(shot, screen()), "") << "cells unlike the display in any phase";
    for (const bool lit : {false, true}) {
      cursor_seen[lit] = cursor_seen[lit] || shows(shot, 12, 40, lit, true);
      blink_seen[lit] = blink_seen[lit] || shows(shot, 8, 31, false, lit);
    }
  }
  EXPECT_TRUE(cursor_seen[0] && cursor_seen[1]) << "the cursor did not blink";
  EXPECT_TRUE(blink_seen[0] && blink_seen[1]) << "the blinking cell did not blink";
  EXPECT_EQ(host_.frames(), frames) << "the program drew the blink";

  // The program wakes with a change: the cursor moves, the blinking word
  // stops blinking. From the first grab that shows it on, no cell may show
  // what the server showed before, in any phase of the new cursor.
  screen().put_run(5, 10, "Changed text", 0x2F);
  screen().put_run(8, 30, "STILL", 0x0E);
  screen().set_hardware_cursor(20, 5);
  host_.wait(host_.now_us() + 1'000'000, WaitReason::key);
  const std::array<RgbImage, 4> after = phase_pictures(screen());
  std::string left = "no grab";
  const auto changed_give_up = Clock::now() + kPatience;
  while (!left.empty() && Clock::now() < changed_give_up) left = mismatches(grab(), screen());
  ASSERT_EQ(left, "") << "cells left from before the change";
  ASSERT_TRUE(wait_for_the_hand_over()) << "the blink never went back to the X server";
  const std::uint64_t frames_after = host_.frames();
  bool new_cursor_seen[2] = {false, false};
  const auto blink_give_up = Clock::now() + kPatience;
  while (!(new_cursor_seen[0] && new_cursor_seen[1]) && Clock::now() < blink_give_up) {
    sleep_into_phase([&](VgaPhase phase) { return !new_cursor_seen[phase.cursor_lit]; });
    const RgbImage shot = grab();
    ASSERT_EQ(mismatches(shot, screen()), "") << "cells from before the change came back";
    for (const bool lit : {false, true})
      new_cursor_seen[lit] = new_cursor_seen[lit] || same_cell(shot, after[phase_index({true, lit})], 20, 5);
  }
  EXPECT_TRUE(new_cursor_seen[0] && new_cursor_seen[1]) << "the moved cursor did not blink";
  EXPECT_EQ(host_.frames(), frames_after) << "the program drew the moved cursor's blink";
}

}  // namespace
}  // namespace lumo::test
