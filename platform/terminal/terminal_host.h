#pragma once
// The reader's terminal: raw mode, the alternate screen, the diffing
// renderer and the key decoder, restored on every way out (see exit_guard.h).
// For the whole session the terminal is asked for focus reports and for
// keys with their modifiers (kitty's flags where it speaks that protocol,
// xterm's modifyOtherKeys): while it reports the focus elsewhere, the
// cursor stands lit (platform/blink_schedule.h).
#include <termios.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/blink_schedule.h"
#include "platform/host.h"
#include "platform/terminal/console_font.h"
#include "platform/terminal/pixel_mode.h"
#include "platform/terminal/pixel_renderer.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_input.h"
#include "platform/wait_loop.h"

namespace lumo {

class TerminalHost : public WaitLoopHost {
 public:
  // A message when stdin or stdout is not a terminal, or TERM=dumb (one
  // that cannot place the cursor).
  static std::optional<std::string> unusable_reason();

  // console_font: how the Linux console's font is reached (by default its
  // ioctls on standard output); used only when TERM is "linux".
  explicit TerminalHost(ConsoleFontDevice* console_font = nullptr);
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // How the screen is drawn, asked for before enter(): pixels where the
  // terminal has them (automatic), a protocol forced, or text cells (off).
  void set_pixel_choice(PixelChoice choice) { pixel_choice_ = choice; }
  // Raw mode, alternate screen, signal handlers; on the Linux console the
  // reader's font saved (the display's font goes in at each present); asks
  // the terminal what it speaks (the kitty keyboard protocol, kitty
  // graphics, sixel, its cell size; until its device attributes come back,
  // a few ms, at most 1 s) and picks the pixel
  // mode from the answers; kitty's disambiguated keys pushed where it
  // answered. The title is not shown. Refuses where standard input is no
  // terminal.
  std::optional<std::string> enter(const char* title) override;
  // Restores the terminal (and the console's font); with a screen, draws that picture into the normal
  // screen so it stays above the shell's prompt. Safe to call twice.
  void leave(const Display* final_screen = nullptr) override;

  void present() override;
  // frame() and wait() throw Interrupted on Ctrl-C (signal 0), SIGINT,
  // SIGTERM, SIGHUP, SIGQUIT, and SIGHUP when the terminal goes away.
  // While the terminal is too small: its message, keys kept for later, the
  // clocks stopped (now_us and clock_seconds leave out the time held).
  void hold_while_unseen() override;
  std::int64_t now_us() override;
  double clock_seconds() override;
  void beep() override;
  std::unique_ptr<SoundOut> open_sound(const SoundRequest& request) override;
  void begin_any_key_wait() override;
  void end_any_key_wait() override;

  bool entered() const { return entered_; }
  bool kitty_protocol() const { return kitty_available_; }
  ColourMode colour_mode() const { return renderer_.colour_mode(); }
  PixelMode pixel_mode() const { return pixels_ ? pixels_->mode() : PixelMode::text; }
  // From the terminal's focus reports; focused until one says otherwise.
  Attention attention() const { return attention_; }

  // After leave(): ends the process with the signal's default action, so the
  // caller sees how the program ended.
  [[noreturn]] static void die_by_signal(int signal);

 protected:
  void pause_until(std::int64_t until_us) override;
  // Throws on an interrupt, holds while the terminal is too small, hands
  // over the keys kept meanwhile.
  void take_input() override;
  // The deadline, or the phase edge the screen shows before it.
  std::int64_t wake_us(std::int64_t deadline_us, std::int64_t now, WaitReason reason) override;
  void sleep_until(std::int64_t wake_us, WaitReason reason) override;

 private:
  // The answers end the wait, in a round trip; the limit is for a machine so
  // loaded that they come late (chosen text, they would be too late for the
  // pixel mode) and for a terminal that answers nothing.
  static constexpr std::int64_t kDetectTimeoutUs = 1'000'000;

  void ask_terminal();
  void present_pixels();
  void remove_pixels();
  void throw_if_interrupted();
  void take_redraw_requests();  // after SIGWINCH or SIGCONT
  void update_size();
  void deliver(const std::vector<InputEvent>& events);
  void deliver_held_events();
  void write_all(std::string_view bytes) const;

  int in_fd_ = 0;
  int out_fd_ = 1;
  TerminalInput input_;
  termios saved_termios_{};
  termios raw_termios_{};
  Renderer renderer_;
  std::unique_ptr<ConsoleFontDevice> own_console_font_;
  ConsoleFontKeeper console_font_;
  // Keys typed before a keyboard was attached, or while the screen was held.
  std::vector<InputEvent> held_events_;
  bool holding_ = false;
  std::int64_t held_us_ = 0;  // all the time spent holding
  bool entered_ = false;
  bool kitty_available_ = false;
  bool kitty_disambiguating_ = false;  // the session's flags pushed
  bool kitty_pushed_ = false;          // the any-key wait's, on top
  Attention attention_;
  PixelChoice pixel_choice_ = PixelChoice::automatic;
  std::optional<PixelRenderer> pixels_;  // in a pixel mode
  bool pixels_shown_ = false;            // the picture is on the screen, not text cells
};

}  // namespace lumo
