// The real frames of a tour through the magazine (intro, font chooser,
// menus, an article paged through, the extras, the exit), each one drawn by
// a renderer in every colour mode onto libvterm: after every frame the
// terminal shows what the display holds.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/blink_schedule.h"
#include "platform/terminal/renderer.h"
#include "tests/harness/model_terminal.h"
#include "tests/viewer/viewer_run.h"

namespace lumo::test {
namespace {

void press_times(ViewerRun& run, Key key, int times) {
  for (int i = 0; i < times; ++i) run.press(key);
}

struct Drawn {
  explicit Drawn(ColourMode mode) : renderer(mode) {}
  Renderer renderer;
  ModelTerminal term{80, 25};
};

TEST(RendererTour, EveryFrameOfATourShowsTheDisplayInEveryColourMode) {
  LUMO_NEED_MAGAZINE();
  ViewerRun run;
  std::vector<std::unique_ptr<Drawn>> drawn;
  for (ColourMode mode : {ColourMode::plain16, ColourMode::indexed256, ColourMode::truecolor}) {
    drawn.push_back(std::make_unique<Drawn>(mode));
  }
  int frames = 0;
  std::string first_difference;
  run.on_wait = [&](WaitReason, std::int64_t) {
    const bool lit = vga_phase_at(run.host.now_us()).blink_lit;
    for (auto& d : drawn) {
      const std::string bytes = d->renderer.frame(run.display(), lit);
      if (bytes.empty()) continue;
      ++frames;
      d->term.feed(bytes);
      const std::string difference = d->term.difference(run.display(), d->renderer.colour_mode(), lit);
      if (!difference.empty() && first_difference.empty()) {
        first_difference = "frame " + std::to_string(frames) + ":\n" + difference;
      }
    }
  };
  run.then_press(keys::kEnter);  // the font chooser
  run.then_press(keys::kEnter);  // menu 1: the first article
  run.then_press(keys::kDown);   // its second page
  run.then_press(keys::kDown);
  run.then_press(keys::kEnter);  // back to menu 1
  run.then([](ViewerRun& r) {
    press_times(r, keys::kDown, 5);  // the extras
    r.press(keys::kEnter);
  });
  run.then_press(keys::kEnter);  // the extraction screen
  run.then_press(keys::kSpace);
  run.then([](ViewerRun& r) {
    press_times(r, keys::kDown, 7);  // back to menu 1
    r.press(keys::kEnter);
  });
  run.then([](ViewerRun& r) {
    press_times(r, keys::kDown, 7);  // the exit
    r.press(keys::kEnter);
  });
  ASSERT_FALSE(run.run_magview_script()) << "the tour did not reach the exit";
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(first_difference, "");
  EXPECT_GT(frames, 3 * 50) << "too few frames to call it a tour";
}

}  // namespace
}  // namespace lumo::test
