// The one blink schedule every host draws by, on a fake clock: the VGA's
// frame counts, and what a screen the reader does not look at shows.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/blink_schedule.h"

namespace lumo {
namespace {

constexpr std::int64_t kFrameUs = 1'000'000 / 70;  // 14285.7, rounded down

TEST(BlinkSchedule, TheCursorEveryEightFramesTheCellsEverySixteen) {
  // Stepped through two seconds, a microsecond's step at each edge.
  int cursor_edges = 0;
  int cell_edges = 0;
  VgaPhase last = vga_phase_at(0);
  EXPECT_EQ(last, (VgaPhase{true, true}));
  for (std::int64_t now = 0; now < 2'000'000;) {
    const std::int64_t next = next_vga_phase_change_us(now);
    ASSERT_GT(next, now);
    EXPECT_EQ(vga_phase_at(next - 1), last) << "the phase changed before its edge at " << next;
    const VgaPhase phase = vga_phase_at(next);
    EXPECT_NE(phase.cursor_lit, last.cursor_lit) << "no cursor edge at " << next;
    if (phase.blink_lit != last.blink_lit) {
      ++cell_edges;
      EXPECT_EQ(next_vga_blink_change_us(now), next);
    }
    ++cursor_edges;
    last = phase;
    now = next;
  }
  EXPECT_EQ(cursor_edges, 18);  // 2 s at 70 Hz is 140 frames: 17.5 cursor periods, rounded up
  EXPECT_EQ(cell_edges, 9);
  EXPECT_NEAR(static_cast<double>(next_vga_phase_change_us(0)), 8.0 * kFrameUs, 8);
  EXPECT_NEAR(static_cast<double>(next_vga_blink_change_us(0)), 16.0 * kFrameUs, 16);
}

TEST(BlinkSchedule, AScreenNotLookedAtShowsTheCursorLitAndWakesForNothingOfIt) {
  const std::int64_t dark_cursor_and_cells = (24 * 1'000'000 + 69) / 70;  // frame 24: cursor dark, cells dark
  ASSERT_EQ(vga_phase_at(dark_cursor_and_cells), (VgaPhase{false, false}));
  struct Case {
    Attention attention;
    VgaPhase shown;
    std::int64_t wake_cursor_only, wake_cells_only, wake_both;
  };
  const std::int64_t cursor_edge = next_vga_phase_change_us(dark_cursor_and_cells);
  const std::int64_t cell_edge = next_vga_blink_change_us(dark_cursor_and_cells);
  const Case kCases[] = {
      {{true, true}, {false, false}, cursor_edge, cell_edge, cursor_edge},  // looked at
      {{false, true}, {false, true}, kNever, cell_edge, cell_edge},         // unfocused: cells still blink
      {{false, false}, {true, true}, kNever, kNever, kNever},               // hidden
      {{true, false}, {true, true}, kNever, kNever, kNever},                // hidden, focus kept
  };
  for (const Case& c : kCases) {
    const std::string name =
        std::string(c.attention.focused ? "focused" : "unfocused") + (c.attention.visible ? ", visible" : ", hidden");
    EXPECT_EQ(shown_phase(dark_cursor_and_cells, c.attention), c.shown) << name;
    EXPECT_EQ(next_shown_phase_change_us(dark_cursor_and_cells, c.attention, true, false), c.wake_cursor_only) << name;
    EXPECT_EQ(next_shown_phase_change_us(dark_cursor_and_cells, c.attention, false, true), c.wake_cells_only) << name;
    EXPECT_EQ(next_shown_phase_change_us(dark_cursor_and_cells, c.attention, true, true), c.wake_both) << name;
    EXPECT_EQ(next_shown_phase_change_us(dark_cursor_and_cells, c.attention, false, false), kNever) << name;
  }
}

}  // namespace
}  // namespace lumo
