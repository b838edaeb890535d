#pragma once
// The reader's terminal: raw mode, the alternate screen, the diffing
// renderer and the key decoder, restored on every way out (see exit_guard.h).
#include <termios.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/terminal/console_font.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/pixel_mode.h"
#include "platform/terminal/pixel_renderer.h"
#include "platform/terminal/renderer.h"

namespace lumo {

class TerminalHost : public Host {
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
  // mode from the answers.
  void enter();
  // Restores the terminal (and the console's font); with a screen, draws that picture into the normal
  // screen so it stays above the shell's prompt. Safe to call twice.
  void leave(const Display* final_screen = nullptr);

  void attach(Display& display, Keyboard& keyboard) override;
  void present() override;
  // Sleeps to due_us taking in keys (Ctrl-C and the signals throw), then presents.
  void frame(std::int64_t due_us) override;
  // Throws Interrupted on Ctrl-C (signal 0), SIGINT, SIGTERM, SIGHUP, SIGQUIT,
  // and SIGHUP when the terminal goes away.
  void wait(std::int64_t deadline_us, WaitReason reason) override;
  // While the terminal is too small: its message, keys kept for later, the
  // clocks stopped (now_us and clock_seconds leave out the time held).
  void hold_while_unseen() override;
  std::int64_t now_us() override;
  double clock_seconds() override;
  void beep() override;
  void begin_any_key_wait() override;
  void end_any_key_wait() override;

  bool entered() const { return entered_; }
  bool kitty_protocol() const { return kitty_available_; }
  ColourMode colour_mode() const { return renderer_.colour_mode(); }
  PixelMode pixel_mode() const { return pixels_ ? pixels_->mode() : PixelMode::text; }

  // After leave(): ends the process with the signal's default action, so the
  // caller sees how the program ended.
  [[noreturn]] static void die_by_signal(int signal);

 private:
  // The answers end the wait, in a round trip; the limit is for a machine so
  // loaded that they come late (chosen text, they would be too late for the
  // pixel mode) and for a terminal that answers nothing.
  static constexpr std::int64_t kDetectTimeoutUs = 1'000'000;
  static constexpr std::int64_t kBeepGapUs = 200'000;

  void ask_terminal();
  void present_pixels();
  void remove_pixels();
  void throw_if_interrupted();
  void take_redraw_requests();  // after SIGWINCH or SIGCONT
  void update_size();
  // Reads what stdin holds; false when the terminal has gone.
  bool read_input(std::int64_t now_us);
  void deliver(const std::vector<InputEvent>& events);
  void deliver_held_events();
  std::int64_t next_wake_us(std::int64_t deadline_us, std::int64_t now_us) const;
  // One ppoll(2) on the terminal and the self-pipe until wake_us (kForever:
  // no limit), taking in the keys that arrive.
  void poll_until(std::int64_t wake_us);
  void write_all(std::string_view bytes) const;

  int in_fd_ = 0;
  int out_fd_ = 1;
  int wake_read_fd_ = -1;
  int wake_write_fd_ = -1;
  termios saved_termios_{};
  termios raw_termios_{};
  Display* display_ = nullptr;
  Keyboard* keyboard_ = nullptr;
  Renderer renderer_;
  std::unique_ptr<ConsoleFontDevice> own_console_font_;
  ConsoleFontKeeper console_font_;
  KeyDecoder decoder_;
  // Keys typed before a keyboard was attached, or while the screen was held.
  std::vector<InputEvent> held_events_;
  bool holding_ = false;
  std::int64_t held_us_ = 0;  // all the time spent holding
  bool entered_ = false;
  bool kitty_available_ = false;
  bool kitty_pushed_ = false;
  PixelChoice pixel_choice_ = PixelChoice::automatic;
  std::optional<PixelRenderer> pixels_;  // in a pixel mode
  bool pixels_shown_ = false;            // the picture is on the screen, not text cells
  std::int64_t last_beep_us_ = -kBeepGapUs;
};

}  // namespace lumo
