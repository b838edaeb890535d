// The work clock on a fake clock: frames where the work passes the VGA's
// 70 a second, console output split at them, instant work, idle catch-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless_host.h"
#include "platform/machine.h"

namespace lumo {
namespace {

constexpr std::int64_t kFrameNs = WorkClock::kFrameNs;

struct Presented {
  std::int64_t at_us;
  int letters;  // cells holding 'A'
};

class WorkClockTest : public ::testing::Test {
 protected:
  WorkClockTest() {
    host.set_present_hook([this](const Display& display, std::int64_t now_us) {
      int letters = 0;
      for (const Cell& cell : display.cells()) letters += cell.ch == 'A' ? 1 : 0;
      presented.push_back({now_us, letters});
    });
  }

  HeadlessHost host;
  Machine machine{host, std::filesystem::temp_directory_path()};
  std::vector<Presented> presented;
};

TEST_F(WorkClockTest, ConsoleOutputIsPresentedAtEachFrameItPasses) {
  // 1200 bytes at 30 us: 36 ms of typing, past the frames at 14.3 and 28.6 ms.
  machine.console.write(std::string(1200, 'A'));
  ASSERT_EQ(host.frames(), 2u);
  ASSERT_EQ(presented.size(), 2u);
  // Each frame shows, at its time, the text typed up to that moment: the
  // byte that crosses the frame is the last one on it.
  for (int k = 1; k <= 2; ++k) {
    const std::int64_t bytes = (k * kFrameNs + work_cost::kConsoleByteNs - 1) / work_cost::kConsoleByteNs;
    EXPECT_EQ(presented[k - 1].letters, bytes) << "frame " << k;
    EXPECT_EQ(presented[k - 1].at_us, (k * kFrameNs + 999) / 1000) << "frame " << k;
  }
  // The rest of the typing takes its time before the program waits.
  machine.wait(host.now_us(), WaitReason::pause);
  EXPECT_EQ(host.now_us(), 1200 * work_cost::kConsoleByteNs / 1000);
  EXPECT_EQ(presented.back().letters, 1200);
}

TEST_F(WorkClockTest, WorkAfterIdleStartsAtTheHostsTimeAndFramesKeepToTheGrid) {
  host.advance_us(1'000'000);  // a second of waiting: no debt of work is kept
  machine.work.spend(kFrameNs / 2);
  EXPECT_EQ(host.frames(), 0u) << "1.007 s is before the frame at 71/70 s";
  machine.work.spend(kFrameNs);
  ASSERT_EQ(host.frames(), 1u);
  EXPECT_EQ(host.now_us(), (71 * kFrameNs + 999) / 1000) << "presented at the frame the work passed";
  // The next frame is the 72nd of the grid, not one frame after this one.
  machine.work.spend(72 * kFrameNs - machine.work.work_end_ns() - 1);
  EXPECT_EQ(host.frames(), 1u);
  machine.work.spend(1);
  EXPECT_EQ(host.frames(), 2u);
}

// What was drawn before a long piece of work is seen at the first frame the
// work passes, not at its end; the work still takes its whole time.
TEST_F(WorkClockTest, ALongPieceOfWorkShowsTheScreenAtTheFirstFrameItPasses) {
  host.advance_us(5'000);
  machine.display.put(1, 1, 'A', 0x07);
  machine.work.spend(work_cost::kProgramStartNs);  // 5 to 30 ms: past the frames at 14.3 and 28.6 ms
  ASSERT_EQ(presented.size(), 1u);
  EXPECT_EQ(presented[0].at_us, (kFrameNs + 999) / 1000);
  EXPECT_EQ(presented[0].letters, 1);
  machine.work.settle();
  EXPECT_EQ(host.now_us(), 5'000 + work_cost::kProgramStartNs / 1000);
  // The frame at 28.6 ms passed inside the work: the next is at 42.9 ms.
  machine.work.spend(3 * kFrameNs - machine.work.work_end_ns() - 1);
  EXPECT_EQ(host.frames(), 2u) << "the settle's present only";
  machine.work.spend(1);
  EXPECT_EQ(host.frames(), 3u);
  EXPECT_EQ(presented.back().at_us, (3 * kFrameNs + 999) / 1000);
}

TEST_F(WorkClockTest, FitBeforeFrameCountsThePiecesUpToTheNextFrame) {
  struct Case {
    std::int64_t spent_ns;  // since the start
    std::int64_t piece_ns;
    std::size_t pieces;     // the last one reaches or crosses the frame
  };
  constexpr Case kCases[] = {
      {0, kFrameNs, 1},
      {0, 10 * kFrameNs, 1},
      {0, 1'000'000, 15},            // 14.29 ms
      {0, kFrameNs / 2, 2},          // the second reaches it
      {10'000'000, 1'000'000, 5},    // 4.29 ms left
      {kFrameNs - 1, 1'000'000, 1},
  };
  for (const Case& c : kCases) {
    HeadlessHost fresh;
    WorkClock work(fresh);
    work.spend(c.spent_ns);
    EXPECT_EQ(work.fit_before_frame(c.piece_ns), c.pieces) << c.spent_ns << " " << c.piece_ns;
  }
}

TEST_F(WorkClockTest, InstantWorkTakesNoTimeAndPresentsNothing) {
  machine.work.set_instant(true);
  machine.console.write(std::string(5000, 'A'));
  machine.work.spend(10 * kFrameNs);
  machine.work.settle();
  EXPECT_EQ(host.frames(), 0u);
  EXPECT_EQ(host.now_us(), 0);
  EXPECT_TRUE(presented.empty());
  EXPECT_EQ(machine.display.at(1, 1).ch, 'A');
}

TEST_F(WorkClockTest, ACommandLineCostsAProgramStart) {
  machine.dos.run("cd .");
  machine.work.settle();
  EXPECT_EQ(host.now_us(), work_cost::kProgramStartNs / 1000);
}

}  // namespace
}  // namespace lumo
