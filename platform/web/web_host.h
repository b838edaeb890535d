#pragma once
// The page: the display drawn as the VGA picture on the page's canvas, keys
// from the page's keyboard events, the browser's clocks. A wait hands the
// browser its turn (Asyncify unwinds the program's stack and rewinds it when
// a key or the wake time comes), so the programs stay blocking step lists.
#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/unchanged_frame.h"
#include "platform/vga_picture.h"
#include "platform/wait_loop.h"

namespace lumo {

class WebHost : public WaitLoopHost {
 public:
  // The files that appear in magazine_dir while the program runs (the
  // copies F1 to F3 make) are offered to the page as downloads.
  explicit WebHost(std::filesystem::path magazine_dir);

  // Draws the cells that changed (or changed phase) onto the canvas, the
  // cursor dark, and hands the page the cursor, which it blinks over the
  // canvas. A wait or a frame hands the browser its turn while it sleeps.
  void present() override;
  std::int64_t now_us() override;
  double clock_seconds() override;
  void beep() override;
  std::unique_ptr<SoundOut> open_sound(const SoundRequest& request) override;
  // With a screen: finish().
  void leave(const Display* final_screen = nullptr) override;

  // Where the reader looks (the page tells at every turn of a wait): while
  // the tab is hidden the blinking cells stand lit and wake nothing (the
  // page's cursor stands lit while the page has not the focus).
  void set_focus(bool focused) { attention_.focused = focused; }
  void set_visible(bool visible) { attention_.visible = visible; }

  // Draws the display as it stands and offers what the run left behind.
  void finish();

  // What the canvas shows (screen_state.h): the display as the last
  // present() drew it, the cursor dark (the page's own canvas blinks it),
  // which work since then may have changed.
  const std::vector<std::uint8_t>& drawn_state() const { return drawn_state_; }

 protected:
  void pause_until(std::int64_t until_us) override;
  // Where the reader looks, then the keys the page queued.
  void take_input() override;
  // The blinking cells' edge after the phase last drawn (one that passed
  // while the loop worked is drawn on the next turn, not skipped); before
  // it, the copies offered and, in a key wait, the screen's text handed over.
  std::int64_t wake_us(std::int64_t deadline_us, std::int64_t now, WaitReason reason) override;
  // Until the wake time or a key event (or a change of where the reader looks).
  void sleep_until(std::int64_t wake_us, WaitReason reason) override;

 private:
  // Draws the picture of the display at monotonic time now.
  void present_at(std::int64_t now);
  // Hands the page the cursor's place and pixels when they changed.
  void show_cursor();
  void take_keys();
  void offer_new_files();
  // Hands the page the rows whose text (or bar) changed since last time:
  // the text beside the canvas for screen readers and copying.
  void show_text();

  std::filesystem::path magazine_dir_;
  std::set<std::string> files_at_start_;
  std::set<std::string> offered_;
  VgaPicture picture_;
  UnchangedFrame unchanged_;
  std::int64_t drawn_at_us_ = 0;        // when present() drew last
  std::uint64_t drawn_generation_ = 0;  // the display's generation then
  std::vector<std::uint8_t> drawn_state_;
  std::vector<std::uint8_t> rgba_;
  // The cursor as the page has it: its rectangle of the picture (empty:
  // none), and its pixels lit and dark.
  struct ShownCursor {
    PixelRect rect;
    std::vector<std::uint8_t> lit;
    std::vector<std::uint8_t> dark;
    bool operator==(const ShownCursor&) const = default;
  };
  ShownCursor shown_cursor_;
  bool cursor_shown_ = false;
  Attention attention_;
  std::uint64_t text_generation_ = 0;
  bool text_shown_ = false;
  std::array<std::string, Display::kRows> shown_lines_;
  std::array<bool, Display::kRows> shown_bars_{};
};

}  // namespace lumo
