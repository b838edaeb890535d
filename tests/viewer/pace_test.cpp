// The screens as the reader sees them at the PC's pace: every frame the
// host presents is recorded (fake clock, no real waiting), and the frames
// must hold what the PC showed while it worked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/viewer/viewer_run.h"

namespace lumo::test {
namespace {

constexpr const char* kChooserLine = "Use Coursor UP & DOWN to change the Font";

struct Frame {
  std::int64_t at_us = 0;
  Display picture;
  std::string row(int r, int from = 1, int to = Display::kCols) const {
    return picture.row_text(r, from, to);
  }
  bool shows(const std::string& text) const { return picture.text().find(text) != std::string::npos; }
};

// Records each presented picture whose glyphs differ from the one before;
// the first one before any is the blank screen the terminal starts with.
class FrameRecorder {
 public:
  explicit FrameRecorder(HeadlessHost& host) : last_(Display().text()) {
    host.set_present_hook([this](const Display& display, std::int64_t now_us) {
      std::string text = display.text();
      if (text == last_) return;
      last_ = std::move(text);
      frames.push_back(Frame{now_us, display});
    });
  }
  std::vector<Frame> frames;

 private:
  std::string last_;
};

std::string repeated(const std::string& glyph, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += glyph;
  return out;
}

// The index of the first frame at or after `from` that passes the check, or -1.
template <class Check>
int find_frame(const std::vector<Frame>& frames, int from, Check check) {
  for (int i = from; i < static_cast<int>(frames.size()); ++i) {
    if (check(frames[static_cast<std::size_t>(i)])) return i;
  }
  return -1;
}

// The rows `type NAME` leaves on a blank screen with the ANSI driver loaded.
std::vector<std::string> typed_rows(const fs::path& dir, const std::string& name) {
  HeadlessHost host;
  Machine machine(host, dir);
  machine.work.set_instant(true);
  machine.console.load_driver();
  machine.dos.run("type " + name);
  std::vector<std::string> rows;
  for (int r = 1; r <= Display::kRows; ++r) rows.push_back(machine.display.row_text(r));
  return rows;
}

bool holds_rows(const Frame& frame, const std::vector<std::string>& rows, int count) {
  for (int r = 1; r <= count; ++r) {
    if (frame.row(r) != rows[static_cast<std::size_t>(r - 1)]) return false;
  }
  return true;
}

// From the start to menu 1: the title and the unpack, the font chooser
// (Enter), the intro with its art, calibration and wipe.
class PacedStart : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_magazine()) GTEST_SKIP() << "no magazine at " << magazine_dir();
    run.then_press(keys::kEnter);                        // the font chooser
    run.then([](ViewerRun&) { throw StopRun{}; });       // menu 1
    ASSERT_TRUE(run.run_magview_script());
    ASSERT_TRUE(fs::exists(run.dir.path() / "data" / "start1.ans"));
  }

  ViewerRun run;
  FrameRecorder recorder{run.host};
};

TEST_F(PacedStart, TheTitleBoxStandsForTheLengthOfTheUnpack) {
  const auto& frames = recorder.frames;
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front().row(9, 28, 52), "║    DECRUNCING . . .   ║");
  EXPECT_EQ(frames.front().row(1, 33, 49), "THE LUMO MAGAZINE");
  const int chooser = find_frame(frames, 0, [](const Frame& f) { return f.shows(kChooserLine); });
  ASSERT_GT(chooser, 0);
  for (int i = 0; i < chooser; ++i) {
    EXPECT_TRUE(frames[static_cast<std::size_t>(i)].shows("DECRUNCING . . .")) << "frame " << i;
  }
  // The unpack of the issue takes its second or two behind the box.
  const std::int64_t box_us = frames[static_cast<std::size_t>(chooser)].at_us - frames.front().at_us;
  EXPECT_GE(box_us, 1'000'000);
  EXPECT_LE(box_us, 4'000'000);
}

// The art is typed top to bottom: frame after frame, more of its rows are
// done, the rest not yet.
TEST_F(PacedStart, TheFirstArtIsSeenBeingTyped) {
  const auto& frames = recorder.frames;
  const std::vector<std::string> art = typed_rows(run.dir.path() / "data", "start1.ans");
  const int whole = find_frame(frames, 0, [&](const Frame& f) { return holds_rows(f, art, 24); });
  ASSERT_GT(whole, 0) << "start1.ans was never seen whole";
  const int chooser = find_frame(frames, 0, [](const Frame& f) { return f.shows(kChooserLine); });
  int partial = 0;
  int last_done = 0;
  for (int i = chooser + 1; i < whole; ++i) {
    const Frame& f = frames[static_cast<std::size_t>(i)];
    int done = 0;  // rows from the top that already hold the art
    while (done < 24 && f.row(done + 1) == art[static_cast<std::size_t>(done)]) ++done;
    if (done == 0 || done >= 24) continue;
    ++partial;
    EXPECT_GE(done, last_done) << "frame " << i << " has fewer rows done than the one before";
    last_done = done;
  }
  // 6.4 KB at the driver's pace is about 13 frames.
  EXPECT_GE(partial, 5);
}

// start1.cls dissolves the art in passes over rows 1-24 (dark shade, medium,
// light, blank), each typed top to bottom over the one before.
TEST_F(PacedStart, TheWipesPassesAreSeenOneAfterTheOther) {
  const auto& frames = recorder.frames;
  const std::vector<std::string> art = typed_rows(run.dir.path() / "data", "start1.ans");
  const int whole = find_frame(frames, 0, [&](const Frame& f) { return holds_rows(f, art, 24); });
  ASSERT_GT(whole, 0);
  int at = whole;
  const std::string shades[] = {"▓", "▒", "░"};
  for (std::size_t pass = 0; pass < 3; ++pass) {
    const std::string full = repeated(shades[pass], 80);
    const auto rows_in_shade = [&](const Frame& f) {
      int count = 0;
      for (int r = 1; r <= 24; ++r) count += f.row(r) == full ? 1 : 0;
      return count;
    };
    SCOPED_TRACE("pass " + std::to_string(pass + 1));
    // Typed top to bottom over the pass before: the top row done, the bottom not.
    const int typing = find_frame(frames, at, [&](const Frame& f) {
      return f.row(1) == full && f.row(24) != full;
    });
    ASSERT_GE(typing, 0);
    // Then most of the screen in this pass's shade.
    const int most = find_frame(frames, typing, [&](const Frame& f) { return rows_in_shade(f) >= 16; });
    ASSERT_GE(most, 0);
    at = most + 1;
  }
}

// The extras menu as the flow leaves it before the extraction screen opens:
// the issue unpacked, the hot keys bound (suspended: as after a visit).
void prepare_extraction(ViewerRun& run, bool suspended) {
  show_title(run.viewer);
  for (int key = 1; key <= 3; ++key) {
    run.rt.trap_hot_key(key, [&run, key] { copy_viewer(run.viewer, key); });
    if (suspended) run.rt.suspend_hot_key(key);
  }
  run.rt.set_colour(7, 0);
  run.viewer.state.submenu = 13;
  close_frame(run.viewer);
  run.rt.set_cursor(7);
}

// A remembered F1 on the next visit: the copy runs before the screen's text
// is drawn, and its message stands on row 7 while the copy's command line
// runs, until close_frame draws the rule over it.
TEST(PacedExtraction, ARememberedF1ShowsItsMessageWhileTheCopyRuns) {
  LUMO_NEED_MAGAZINE();
  ViewerRun run;
  prepare_extraction(run, true);
  run.press(keys::function(1));
  ASSERT_TRUE(run.machine.keyboard.remembered(1));
  FrameRecorder recorder(run.host);
  run.then([](ViewerRun&) { throw StopRun{}; });  // back in the menu
  ASSERT_TRUE(run.run_from(ScreenId::show_extraction));
  const int message = find_frame(recorder.frames, 0, [](const Frame& f) {
    return f.row(7).rfind("DECRUNCING BLOODVIEW ", 0) == 0;
  });
  EXPECT_GE(message, 0) << "the message was never on the screen";
  EXPECT_EQ(std::count(run.commands().begin(), run.commands().end(), "copy bv.* .. >nul:"), 1);
}

// F1 while the screen waits for Space: the message is printed before the
// copy's command line loads its interpreter (a program start, two frames
// of work), and the next frame shows it, as video memory is on the screen.
TEST(PacedExtraction, F1sMessageIsOnTheScreenWithinAFrameOfTheKey) {
  LUMO_NEED_MAGAZINE();
  ViewerRun run;
  prepare_extraction(run, false);
  FrameRecorder recorder(run.host);
  std::int64_t pressed_us = -1;
  run.then([&](ViewerRun& r) {
    ASSERT_NE(r.display().text().find("your LuMo directory"), std::string::npos) << "the screen waits for Space";
    pressed_us = r.host.now_us();
    r.press(keys::function(1));
  });
  run.then([](ViewerRun&) { throw StopRun{}; });  // back in the menu
  ASSERT_TRUE(run.run_from(ScreenId::show_extraction));
  const int message =
      find_frame(recorder.frames, 0, [](const Frame& f) { return f.row(16).rfind("DECRUNCING BLOODVIEW ", 0) == 0; });
  ASSERT_GE(message, 0) << "the message was never on the screen";
  ASSERT_GE(pressed_us, 0);
  const std::int64_t frame_us = (WorkClock::kFrameNs + 999) / 1000;
  EXPECT_LE(recorder.frames[static_cast<std::size_t>(message)].at_us - pressed_us, frame_us);
}

}  // namespace
}  // namespace lumo::test
