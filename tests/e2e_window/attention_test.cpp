// The window's blink follows the reader's focus: unfocused, the cursor
// stands lit and no frame is drawn for it; focused again, it blinks.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/e2e_window/window_fixture.h"

namespace lumo::test {
namespace {

class WindowAttention : public WindowOnVirtualDisplay {
 protected:
  // Waits in short waits (too short to hand the blink to the X server)
  // for `us` of the host's clock; the frames drawn meanwhile.
  std::uint64_t frames_over(std::int64_t us) {
    const std::uint64_t before = host_.frames();
    const std::int64_t end = host_.now_us() + us;
    while (host_.now_us() < end) host_.wait(std::min(end, host_.now_us() + 100'000), WaitReason::key);
    return host_.frames() - before;
  }
  void window_event(SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = id;
    event.window.windowID = SDL_GetWindowID(host_.window());
    SDL_PushEvent(&event);
  }
};

TEST_F(WindowAttention, UnfocusedOrHiddenTheCursorStandsLitAndNothingIsDrawnForIt) {
  machine_->display.put(1, 1, 'A', 0x07);
  machine_->display.set_hardware_cursor(5, 10);
  host_.wait(host_.now_us(), WaitReason::key);
  // Half a second is four cursor edges or more.
  EXPECT_GE(frames_over(500'000), 3u) << "the focused window's cursor does not blink";

  for (const SDL_WindowEventID away : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_HIDDEN}) {
    window_event(away);
    frames_over(20'000);  // takes the event in, and draws the cursor lit if it was dark
    EXPECT_FALSE(host_.attention().focused && host_.attention().visible);
    EXPECT_EQ(frames_over(600'000), 0u) << "frames drawn for the cursor after event " << away;
    window_event(away == SDL_WINDOWEVENT_HIDDEN ? SDL_WINDOWEVENT_SHOWN : SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_GE(frames_over(500'000), 3u) << "the cursor does not blink again after event " << away;
  }
}

// An expose draws the whole window again though the display and the phase
// are as they were: X keeps nothing of what the window showed.
TEST_F(WindowAttention, AnExposedWindowIsDrawnAgainThoughNothingChanged) {
  machine_->display.put(1, 1, 'A', 0x07);
  frames_over(500'000);                      // the new window's own events taken in
  window_event(SDL_WINDOWEVENT_FOCUS_LOST);  // the cursor stands lit: nothing is drawn for it
  frames_over(20'000);
  ASSERT_EQ(frames_over(300'000), 0u) << "frames drawn at rest";
  window_event(SDL_WINDOWEVENT_EXPOSED);
  const std::uint64_t before = host_.frames();
  const std::int64_t give_up = host_.now_us() + 10'000'000;
  while (host_.frames() == before && host_.now_us() < give_up) {
    host_.wait(host_.now_us() + 100'000, WaitReason::key);
  }
  EXPECT_EQ(host_.frames() - before, 1u) << "the exposed window was not drawn again";
}

}  // namespace
}  // namespace lumo::test
