#pragma once
// The one blink of every host, the VGA's: the card refreshes 70 times a
// second and counts frames; the cursor changes phase every 8 frames,
// blinking cells every 16 (about 4.4 and 2.2 Hz). Where the reader's focus
// is elsewhere (a window or a page not focused) the cursor stands lit, as
// terminals and browsers keep their own cursors; blinking cells blink only
// while the screen is visible.
#include <cstdint>
#include <limits>

namespace lumo {

// Where the VGA's blink counters stand.
struct VgaPhase {
  bool blink_lit = true;   // cells with attribute bit 7, while the display blinks
  bool cursor_lit = true;  // the hardware cursor's underline
  bool operator==(const VgaPhase&) const = default;
};

inline constexpr int kVgaFramesPerSecond = 70;
inline constexpr int kVgaCursorFrames = 8;
inline constexpr int kVgaBlinkFrames = 16;

// The phase at a monotonic time; both lit at 0.
VgaPhase vga_phase_at(std::int64_t now_us);
// The first time after now_us at which the cursor's phase changes (every
// change of the blinking cells' phase is one of these too).
std::int64_t next_vga_phase_change_us(std::int64_t now_us);
// The first time after now_us at which the blinking cells' phase changes.
std::int64_t next_vga_blink_change_us(std::int64_t now_us);

// Where the reader looks: a host that cannot tell says focused and visible.
struct Attention {
  bool focused = true;  // keys go to this screen (the window or the page has the focus)
  bool visible = true;  // the screen can be seen (the page's tab is not hidden)
  bool operator==(const Attention&) const = default;
};

// What a screen shows at now_us: the VGA's phase, the cursor lit while
// unfocused, blinking cells lit while hidden.
VgaPhase shown_phase(std::int64_t now_us, Attention attention);

// The next time the shown phase changes for a screen with a cursor shown
// and/or blinking cells; kNever when it stands (nothing blinks, or nothing
// that blinks may: the cursor unfocused, the cells hidden).
inline constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
std::int64_t next_shown_phase_change_us(std::int64_t now_us, Attention attention, bool cursor_shown,
                                        bool blinking_cells);

}  // namespace lumo
