#pragma once
// A desktop window (SDL2) as the PC's screen and keyboard: the VGA picture
// of the display, sharply scaled, and the window's key events as PC keys.
//
// Frames are drawn only when the picture changed: the display, a blink or
// cursor phase edge, a resize or an expose. Between them the process sleeps
// in ppoll(2) on the display server's connection (X11 or Wayland) and the
// signal self-pipe.
// While a wait is long, an X server with the Present extension shows the
// blink itself (ServerBlink) and the process sleeps through the edges.
// Closing the window is a hang-up: wait() throws Interrupted{SIGHUP}.
// Unfocused or hidden, the cursor stands lit (platform/blink_schedule.h).
// Alt+Enter toggles full screen, Alt+A square pixels; Ctrl-C interrupts as
// in a terminal. Signals are handled by the exit guard, without a terminal.
#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/host.h"
#include "platform/host_shared/self_pipe.h"
#include "platform/unchanged_frame.h"
#include "platform/vga_picture.h"
#include "platform/wait_loop.h"
#include "platform/window/picture_fit.h"
#include "platform/window/server_blink.h"
#include "platform/window/window_events.h"
#include "platform/window_library.h"

struct wl_display;

namespace lumo {

class WindowHost : public WaitLoopHost {
 public:
  // True when the program should show a window without being asked
  // (window_preferred(), platform/window_library.h).
  static bool preferred();
  // A message when no window can be shown: SDL has no video driver that
  // starts, or only one that shows nothing (offscreen, dummy, evdev: what
  // it falls back to without DISPLAY and WAYLAND_DISPLAY). Asked before
  // anything is made; enter() keeps to the same rule.
  static std::optional<std::string> unusable_reason();

  // server_blink false: the process draws every blink edge itself, as it
  // does where the display server cannot.
  explicit WindowHost(PixelAspect aspect = PixelAspect::monitor, bool server_blink = true);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Opens the window; a message when it cannot be opened.
  std::optional<std::string> enter(const char* title) override;
  // Closes the window; with a screen and a terminal on standard output, that
  // picture is written there so it stays above the prompt. With a screen and
  // no terminal (started from a launcher), the window first shows that
  // screen whole until a key, its closing, Ctrl-C or a signal. Safe to call
  // twice.
  void leave(const Display* final_screen = nullptr) override;

  void attach(Display& display, Keyboard& keyboard) override;
  // frame() and wait() take in the window's events; Ctrl-C, closing the
  // window and the signals throw Interrupted.
  void present() override;
  std::int64_t now_us() override;
  double clock_seconds() override;
  void beep() override;
  std::unique_ptr<SoundOut> open_sound(const SoundRequest& request) override;

  // Frames drawn so far (a frame: pixels sent to the window).
  std::uint64_t frames() const { return frames_; }
  // True while the display server shows the blink.
  bool server_blinks() const { return server_blink_ != nullptr && server_blink_->running(); }
  SDL_Window* window() const { return window_; }
  // Where the reader looks, from the window's focus and whether it is shown:
  // unfocused, the cursor stands lit and wakes nothing (platform/blink_schedule.h).
  Attention attention() const { return events_.attention; }
  bool full_screen() const { return full_screen_; }

 protected:
  bool taking_input() const override { return window_ != nullptr && keyboard_ != nullptr; }
  void pause_until(std::int64_t until_us) override;
  // Takes in what SDL holds (when it may hold something), then throws on an
  // interrupt or a closed window.
  void take_input() override;
  // The next phase edge drawn, or the server's blink topped up; a long
  // wait hands the blink to the server first.
  std::int64_t wake_us(std::int64_t deadline_us, std::int64_t now, WaitReason reason) override;
  // One ppoll(2) on the server's socket and the self-pipe until wake_us.
  void sleep_until(std::int64_t wake_us, WaitReason reason) override;

 private:
  // Shows the attached display, which is screen, until a key or the end.
  void hold_last_picture(const Display& screen);
  // Applies what the event asks of the window (platform/window/window_events.h).
  void handle(const SDL_Event& event);
  // Alt+Enter: full screen, the picture as large as it goes, or back to
  // the window as it was.
  void toggle_full_screen();
  void pump_events();
  void throw_if_interrupted();
  // True when the socket cannot tell of events: none is known, or SDL makes
  // a held key's repeats itself (Wayland).
  bool blind() const;
  // Draws the changed part of the picture into the window.
  void draw(PixelRect changed, bool whole);
  std::int64_t next_wake_us(std::int64_t deadline_us, std::int64_t now);
  // The picture pixels that differ between the blink phases (empty when
  // nothing blinks), for the display as it stands.
  PixelRect blink_rect();
  BlinkPictures blink_pictures();
  // Hands the blink to the server before a long sleep, or tops its queue up.
  void hand_blink_over(std::int64_t deadline_us, std::int64_t now);
  void stop_server_blink();

  PixelAspect aspect_;
  SDL_Window* window_ = nullptr;
  int connection_fd_ = -1;         // the display server's socket, -1 when unknown
  wl_display* wayland_ = nullptr;  // the compositor's connection, on Wayland
  SelfPipe wake_;
  VgaPicture picture_;
  bool server_blink_wanted_ = true;
  std::unique_ptr<ServerBlink> server_blink_;
  VgaPicture phases_;  // the display in each blink phase, for blink_rect()
  PixelRect blink_rect_;
  std::uint64_t blink_rect_generation_ = 0;
  bool blink_rect_valid_ = false;
  PixelRect server_blink_rect_;  // the picture pixels the server blinks
  PixelRect stopped_rect_;       // where the server blinked last: redrawn with the next frame
  bool full_screen_ = false;
  bool full_screen_by_hand_ = false;  // no window manager: moved and sized ourselves
  SDL_Rect windowed_{0, 0, 0, 0};     // where the window stood before
  PictureFit fit_;
  SDL_Surface* surface_ = nullptr;  // the window's, as last laid out
  int surface_w_ = 0;
  int surface_h_ = 0;
  int fit_picture_w_ = 0;            // the picture width fit_ was made for
  std::uint32_t palette_[256] = {};  // the picture's palette in the surface's format
  std::array<Rgb, 256> mapped_palette_{};
  bool redraw_whole_ = true;
  UnchangedFrame unchanged_;
  std::uint64_t drawn_generation_ = 0;  // for the server's blink: the display drawn last
  bool events_may_wait_ = true;  // SDL may hold events: pump before sleeping
  bool hung_up_ = false;
  std::optional<int> interrupt_;  // Ctrl-C typed
  WindowEventState events_;
  std::uint64_t frames_ = 0;
};

}  // namespace lumo
