/*
 * Turns a time in microseconds into a VGA frame number, and from that tells whether the cursor and
 * blinking cells are lit and when that next changes. Nothing is stored: each answer follows from
 * the arguments. shown_phase and next_shown_phase_change_us must agree on which phases are held
 * still, or a caller would wake for nothing or miss a change.
 */
#include "platform/blink_schedule.h"

namespace lumo {
namespace {

constexpr std::int64_t kUsPerSecond = 1'000'000;

std::int64_t frame_at(std::int64_t now_us) { return now_us * kVgaFramesPerSecond / kUsPerSecond; }

// The first microsecond of frame n.
std::int64_t frame_start_us(std::int64_t frame) {
  // Rounded up: rounded down, the time could still fall in the frame before, by frame_at's own
  // division.
  return (frame * kUsPerSecond + kVgaFramesPerSecond - 1) / kVgaFramesPerSecond;
}

std::int64_t next_edge_us(std::int64_t now_us, int frames) {
  // The edge is strictly later than now, even when now stands on one.
  return frame_start_us((frame_at(now_us) / frames + 1) * frames);
}

}  // namespace

VgaPhase vga_phase_at(std::int64_t now_us) {
  const std::int64_t frame = frame_at(now_us);
  return VgaPhase{(frame / kVgaBlinkFrames) % 2 == 0, (frame / kVgaCursorFrames) % 2 == 0};
}

std::int64_t next_vga_phase_change_us(std::int64_t now_us) { return next_edge_us(now_us, kVgaCursorFrames); }
std::int64_t next_vga_blink_change_us(std::int64_t now_us) { return next_edge_us(now_us, kVgaBlinkFrames); }

VgaPhase shown_phase(std::int64_t now_us, Attention attention) {
  VgaPhase phase = vga_phase_at(now_us);
  if (!attention.focused || !attention.visible) phase.cursor_lit = true;
  if (!attention.visible) phase.blink_lit = true;
  return phase;
}

std::int64_t next_shown_phase_change_us(std::int64_t now_us, Attention attention, bool cursor_shown,
                                        bool blinking_cells) {
  if (!attention.visible) return kNever;
  // The cursor's edges serve blinking cells too, which holds only while kVgaBlinkFrames is a
  // multiple of kVgaCursorFrames.
  if (cursor_shown && attention.focused) return next_vga_phase_change_us(now_us);
  if (blinking_cells) return next_vga_blink_change_us(now_us);
  return kNever;
}

}  // namespace lumo
