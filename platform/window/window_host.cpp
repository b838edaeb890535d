#include "platform/window/window_host.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <wayland-client-core.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/display.h"
#include "platform/fd_io.h"
#include "platform/host_shared/alsa_sound.h"
#include "platform/host_shared/exit_guard.h"
#include "platform/host_shared/system_clock.h"
#include "platform/keyboard.h"
#include "platform/pc_keys.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/renderer.h"
#include "platform/window/window_events.h"
#include "platform/window/x_errors.h"

namespace lumo {
namespace {

// Without the display server's socket to wait on, events are looked at this often.
constexpr std::int64_t kBlindPollUs = 20'000;
// How late a blink edge may be drawn to share a wake with a key poll's deadline.
constexpr std::int64_t kEdgeSlackUs = 25'000;
// A wait at least this long hands the blink to the display server.
constexpr std::int64_t kHandOverUs = 250'000;

constexpr VgaPhase kPhases[] = {{true, true}, {true, false}, {false, true}, {false, false}};

// The window pixels that show picture pixels: columns x0 to x1, rows y0 to
// y1 (ends excluded) of the fitted picture.
struct WindowSpan {
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

WindowSpan span_of(const PictureFit& fit, PixelRect rect) {
  const auto first_at_or_after = [](const std::vector<int>& map, int value) {
    return static_cast<int>(std::lower_bound(map.begin(), map.end(), value) - map.begin());
  };
  return WindowSpan{first_at_or_after(fit.source_x, rect.x), first_at_or_after(fit.source_x, rect.x + rect.w),
                    first_at_or_after(fit.source_y, rect.y), first_at_or_after(fit.source_y, rect.y + rect.h)};
}

// Paints the span's window pixels, bytes each, at out (the span's top left,
// pitch bytes a row).
void paint(const VgaPicture& picture, const PictureFit& fit, const std::uint32_t* palette, WindowSpan span, int bytes,
           std::uint8_t* out, std::size_t pitch) {
  const std::uint8_t* source = picture.pixels().data();
  const std::size_t span_bytes = static_cast<std::size_t>(span.x1 - span.x0) * bytes;
  for (int y = span.y0; y < span.y1; ++y, out += pitch) {
    if (y > span.y0 && fit.source_y[y] == fit.source_y[y - 1]) {  // a repeated row
      std::memcpy(out, out - pitch, span_bytes);
      continue;
    }
    const std::uint8_t* row = source + static_cast<std::size_t>(fit.source_y[y]) * picture.width();
    if (bytes == 4) {
      auto* pixel = reinterpret_cast<std::uint32_t*>(out);
      for (int x = span.x0; x < span.x1; ++x) *pixel++ = palette[row[fit.source_x[x]]];
    } else {
      std::uint8_t* pixel = out;
      for (int x = span.x0; x < span.x1; ++x, pixel += bytes) std::memcpy(pixel, &palette[row[fit.source_x[x]]], bytes);
    }
  }
}

// The display server's socket (-1 when unknown), and the Wayland display
// when the server is a Wayland compositor.
int connection_fd_of(SDL_Window* window, wl_display*& wayland) {
  wayland = nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return ConnectionNumber(info.info.x11.display);
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  if (info.subsystem == SDL_SYSWM_WAYLAND && info.info.wl.display != nullptr) {
    wayland = info.info.wl.display;
    return wl_display_get_fd(wayland);
  }
#endif
  return -1;
}

// True when a window manager that speaks EWMH runs (Wayland: the
// compositor): SDL's full screen is a request to it.
bool window_manager_runs(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) {
    ::Display* x = info.info.x11.display;
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &count, &after, &data) == Success &&
                       count == 1;
    if (data != nullptr) XFree(data);
    return found;
  }
#endif
  return true;
}

// True while SDL holds a key down: on Wayland the key's repeats are made by
// SDL's event pump, with nothing on the socket.
bool key_held() {
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  return std::any_of(state, state + count, [](Uint8 down) { return down != 0; });
}

bool set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Why SDL's video, just started, cannot show the magazine: a driver that
// draws into memory alone would run it unseen until Ctrl-C.
std::optional<std::string> refusal_of_current_driver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return std::string("cannot open a window: SDL started no video driver");
  for (const char* unseen : {"offscreen", "dummy", "evdev"}) {
    if (std::strcmp(driver, unseen) != 0) continue;
    std::string reason = std::string("cannot open a window: SDL's video driver \"") + driver + "\" shows nothing";
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY"))
      reason += " (no display: neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return reason;
  }
  return std::nullopt;
}

// Signals are the exit guard's; SDL's own handlers would turn them into a quit event.
std::optional<std::string> start_video() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string("cannot open a window: ") + SDL_GetError();
  if (auto refused = refusal_of_current_driver()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return refused;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> WindowHost::unusable_reason() {
  auto reason = start_video();
  if (!reason) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return reason;
}

bool WindowHost::preferred() { return window_preferred(); }

WindowHost::WindowHost(PixelAspect aspect, bool server_blink) : aspect_(aspect), server_blink_wanted_(server_blink) {}

WindowHost::~WindowHost() { leave(nullptr); }

std::optional<std::string> WindowHost::enter(const char* title) {
  if (window_ != nullptr) return std::nullopt;
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (auto refused = start_video()) return refused;
  // The window's own framebuffer (shared memory on X11): a 3D renderer, even a
  // software one, costs threads and more time a frame than the drawing itself.
  // Wayland has no framebuffer of SDL's own: there the picture goes through
  // SDL's renderer (read at the first surface, so set here, after the driver
  // is known).
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool renderer_only = driver != nullptr && std::strcmp(driver, "wayland") == 0;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, renderer_only ? "1" : "0");
  SDL_Rect space{0, 0, 1280, 1024};
  SDL_GetDisplayUsableBounds(0, &space);
  int w = 0, h = 0;
  default_window_size(space.w - 64, space.h - 64, aspect_, w, h);
  window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    std::string reason = std::string("cannot open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return reason;
  }
  SDL_StartTextInput();
  connection_fd_ = connection_fd_of(window_, wayland_);
  install_x_error_handlers(window_);  // before the blink's, which passes others' errors on
  if (server_blink_wanted_) server_blink_ = ServerBlink::open(window_);
  exit_guard::install(-1, -1, termios{}, termios{}, wake_.write_fd());
  redraw_whole_ = true;
  events_may_wait_ = true;
  surface_ = nullptr;
  return std::nullopt;
}

void WindowHost::hold_last_picture(const Display& screen) {
  if (display_ != &screen || keyboard_ == nullptr) return;
  const std::uint64_t presses_before = keyboard_->presses();
  try {
    while (!keyboard_->has_key() && keyboard_->presses() == presses_before) wait(kForever, WaitReason::key);
  } catch (const Interrupted&) {
    // Closing the window, Ctrl-C or a signal ends the hold as a key does.
  }
}

void WindowHost::leave(const Display* final_screen) {
  if (window_ == nullptr) return;
  // No terminal gets the last picture: the window keeps it, drawn whole.
  if (final_screen != nullptr && ::isatty(STDOUT_FILENO) == 0) hold_last_picture(*final_screen);
  exit_guard::uninstall();
  server_blink_.reset();
  // The destruction of a window another client destroyed fails too: its
  // error is taken here, before SDL_Quit puts Xlib's handler back.
  install_x_error_handlers(window_);
  SDL_DestroyWindow(window_);
  settle_x_errors();
  window_ = nullptr;
  wayland_ = nullptr;
  connection_fd_ = -1;
  surface_ = nullptr;
  SDL_Quit();  // video was all we had of SDL
  if (final_screen != nullptr && ::isatty(STDOUT_FILENO) != 0) {
    const ColourMode mode = colour_mode_from_environment(std::getenv("TERM"), std::getenv("COLORTERM"));
    write_fully(STDOUT_FILENO, final_picture(*final_screen, mode, GlyphSet::from_locale()));
  }
}

void WindowHost::attach(Display& display, Keyboard& keyboard) {
  WaitLoopHost::attach(display, keyboard);
  events_.keyboard = true;
}

void WindowHost::present() {
  if (window_ == nullptr || display_ == nullptr) return;
  const bool display_changed = display_->generation() != drawn_generation_;
  if (server_blinks()) {
    if (!display_changed && !redraw_whole_) return;  // the server shows the blink
    // An expose keeps it (the window's drawing does not cover the server's
    // child); a change of the display or of the layout ends it.
    if (display_changed || surface_ == nullptr) stop_server_blink();
  }
  const std::int64_t now = now_us();
  const VgaPhase phase = shown_phase(now, events_.attention);
  if (redraw_whole_) unchanged_.forget();
  if (unchanged_.holds(*display_, phase, events_.attention)) return;
  unchanged_.drawn(true);  // what follows draws everything that changed
  drawn_generation_ = display_->generation();
  // The server left the blinking cells in whatever phase it showed last.
  const PixelRect changed = picture_.update(*display_, phase).united(stopped_rect_);
  stopped_rect_ = PixelRect{};
  if (!changed.empty() || redraw_whole_) draw(changed, redraw_whole_);
  if (server_blinks()) server_blink_->refresh(now);  // an exposed child shows its phase again
}

void WindowHost::stop_server_blink() {
  if (!server_blinks()) return;
  server_blink_->stop();
  stopped_rect_ = stopped_rect_.united(server_blink_rect_);
}

void WindowHost::draw(PixelRect changed, bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  // A new surface, or a mode of another width (720 text, 640 mode 13h).
  const bool laid_out =
      surface == surface_ && surface->w == surface_w_ && surface->h == surface_h_ && fit_picture_w_ == picture_.width();
  if (!laid_out) {
    surface_ = surface;
    surface_w_ = surface->w;
    surface_h_ = surface->h;
    stop_server_blink();  // its child window stands where the old layout had the cells
    fit_ = fit_picture(surface->w, surface->h, aspect_, picture_.width(), picture_.height(),
                       full_screen_ ? FitRule::fill : FitRule::whole_steps);
    fit_picture_w_ = picture_.width();
    whole = true;
  }
  if (whole || picture_.palette() != mapped_palette_) {
    mapped_palette_ = picture_.palette();
    for (std::size_t i = 0; i < mapped_palette_.size(); ++i) {
      const Rgb rgb = mapped_palette_[i];
      palette_[i] = SDL_MapRGB(surface->format, rgb.r, rgb.g, rgb.b);
    }
  }
  if (fit_.w <= 0 || fit_.h <= 0) return;
  const int bytes = surface->format->BytesPerPixel;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  if (whole) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    changed = PixelRect{0, 0, picture_.width(), picture_.height()};
  }
  const WindowSpan span = span_of(fit_, changed);
  if (!span.empty()) {
    auto* out = static_cast<std::uint8_t*>(surface->pixels) +
                static_cast<std::size_t>(fit_.y + span.y0) * surface->pitch +
                static_cast<std::size_t>(fit_.x + span.x0) * bytes;
    paint(picture_, fit_, palette_, span, bytes, out, static_cast<std::size_t>(surface->pitch));
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else if (!span.empty()) {
    const SDL_Rect rect{fit_.x + span.x0, fit_.y + span.y0, span.x1 - span.x0, span.y1 - span.y0};
    SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
  }
  redraw_whole_ = false;
  events_may_wait_ = true;  // the update's round trip may have read events
  ++frames_;
}

void WindowHost::toggle_full_screen() {
  if (!full_screen_) {
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    // With nobody to honour SDL's request, the window is made to cover
    // its display by hand (SDL would only believe it did).
    full_screen_by_hand_ = !window_manager_runs(window_);
    if (full_screen_by_hand_) {
      SDL_Rect bounds{0, 0, 0, 0};
      SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds);
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowPosition(window_, bounds.x, bounds.y);
      SDL_SetWindowSize(window_, bounds.w, bounds.h);
      SDL_RaiseWindow(window_);
    } else {
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
  } else if (full_screen_by_hand_) {
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    SDL_SetWindowBordered(window_, SDL_TRUE);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
  }
  full_screen_ = !full_screen_;
}

void WindowHost::handle(const SDL_Event& event) {
  const WindowReaction reaction = react_to_event(event, SDL_GetModState(), events_);
  for (const PcKeyPress& press : reaction.presses) {
    if (!press_into(*keyboard_, press)) interrupt_ = 0;
  }
  if (reaction.hang_up) hung_up_ = true;
  if (reaction.events_may_wait) events_may_wait_ = true;
  if (reaction.toggle_aspect) aspect_ = aspect_ == PixelAspect::monitor ? PixelAspect::square : PixelAspect::monitor;
  if (reaction.toggle_full_screen) toggle_full_screen();
  if (reaction.lay_out) surface_ = nullptr;
  if (reaction.redraw_whole) redraw_whole_ = true;
  if (reaction.attention_changed) stop_server_blink();  // the next present draws the phase the reader now sees
}

void WindowHost::pump_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) handle(event);
}

void WindowHost::throw_if_interrupted() {
  if (const int signal = exit_guard::pending_interrupt(); signal != 0) {
    exit_guard::cancel_fallback();
    throw Interrupted{signal};
  }
  if (interrupt_) {
    interrupt_.reset();
    throw Interrupted{0};
  }
  if (hung_up_ || x_window_lost()) throw Interrupted{SIGHUP};  // the window was closed, or destroyed
}

std::int64_t WindowHost::next_wake_us(std::int64_t deadline_us, std::int64_t now) {
  if (server_blinks()) return std::min(deadline_us, server_blink_->top_up_due_us());
  if (blink_rect().empty()) return deadline_us;  // no cursor on the screen, no blinking cell
  // The phase edges (the cursor's include the blinking cells') wake the
  // host, each to redraw a cell or a few. An edge shortly before the
  // deadline waits for it: one wake instead of two, the blink at most a
  // poll late.
  std::int64_t wake = deadline_us;
  const std::int64_t edge =
      next_shown_phase_change_us(now, events_.attention, true, VgaPicture::has_blinking_cells(*display_));
  if (edge < deadline_us && deadline_us - edge > kEdgeSlackUs) wake = edge;
  return wake;
}

PixelRect WindowHost::blink_rect() {
  if (blink_rect_valid_ && blink_rect_generation_ == display_->generation()) return blink_rect_;
  // Through all four phases and back: every pixel one of them changes.
  PixelRect rect;
  phases_.update(*display_, kPhases[0]);
  for (const VgaPhase& phase : kPhases) rect = rect.united(phases_.update(*display_, phase));
  rect = rect.united(phases_.update(*display_, kPhases[0]));
  blink_rect_ = rect;
  blink_rect_generation_ = display_->generation();
  blink_rect_valid_ = true;
  return rect;
}

BlinkPictures WindowHost::blink_pictures() {
  BlinkPictures out;
  const WindowSpan span = span_of(fit_, blink_rect());
  if (span.empty()) return out;
  out.x = fit_.x + span.x0;
  out.y = fit_.y + span.y0;
  out.w = span.x1 - span.x0;
  out.h = span.y1 - span.y0;
  for (const VgaPhase& phase : kPhases) {
    phases_.update(*display_, phase);
    std::vector<std::uint32_t>& pixels = out.phases[static_cast<std::size_t>(phase_index(phase))];
    pixels.resize(static_cast<std::size_t>(out.w) * out.h);
    paint(phases_, fit_, palette_, span, 4, reinterpret_cast<std::uint8_t*>(pixels.data()),
          static_cast<std::size_t>(out.w) * 4);
  }
  return out;
}

void WindowHost::hand_blink_over(std::int64_t deadline_us, std::int64_t now) {
  // The server blinks the cursor too: only while the reader looks.
  if (!events_.attention.focused || !events_.attention.visible) return;
  if (server_blink_ == nullptr || deadline_us - now < kHandOverUs) return;
  if (server_blink_->running()) {
    server_blink_->top_up(now);
    return;
  }
  // Only a window laid out in 32-bit pixels, as drawn (present() just ran).
  if (surface_ == nullptr || surface_->format->BytesPerPixel != 4 || redraw_whole_) return;
  if (!server_blink_->ready(now)) return;  // still learning the display's frame clock
  const BlinkPictures pictures = blink_pictures();
  if (pictures.w <= 0) return;
  server_blink_->start(pictures, now);
  server_blink_rect_ = blink_rect();
}

void WindowHost::take_input() {
  // Only when the server's socket had data, or a call into SDL may have
  // read some: most wakes are a poll's deadline and cost no round trip.
  if (events_may_wait_ || blind() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
    events_may_wait_ = false;
    pump_events();
  }
  throw_if_interrupted();
}

bool WindowHost::blind() const { return connection_fd_ < 0 || (wayland_ != nullptr && key_held()); }

void WindowHost::sleep_until(std::int64_t wake_us, WaitReason) {
  const std::int64_t now = now_us();
  if (blind()) wake_us = std::min(wake_us, now + kBlindPollUs);
  pollfd fds[2] = {{wake_.read_fd(), POLLIN, 0}, {connection_fd_, POLLIN, 0}};
  // On Wayland whoever sleeps on the socket reads from it, and only with the
  // queue empty: events another read left there (the renderer's own reads
  // take in ours too) are taken first, and what we asked for is sent.
  if (wayland_ != nullptr) {
    if (wl_display_prepare_read(wayland_) != 0) {
      events_may_wait_ = true;
      return;
    }
    if (wl_display_flush(wayland_) < 0 && errno == EAGAIN) fds[1].events |= POLLOUT;
  }
  const timespec timeout = timespec_from_us(std::max<std::int64_t>(0, wake_us - now));
  const int ready = ::ppoll(fds, connection_fd_ >= 0 ? 2 : 1, &timeout, nullptr);
  const int poll_errno = errno;
  bool lost = false;  // the server went away
  if (wayland_ != nullptr) {
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
      lost = wl_display_read_events(wayland_) != 0;
    } else {
      wl_display_cancel_read(wayland_);
    }
  }
  if (ready < 0 && poll_errno != EINTR) throw Interrupted{SIGHUP};
  if (ready > 0 && (fds[0].revents & POLLIN) != 0) wake_.drain();
  if (connection_fd_ >= 0 && ready > 0) {
    if (lost || (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) throw Interrupted{SIGHUP};
    if ((fds[1].revents & POLLIN) != 0) events_may_wait_ = true;
  }
}

void WindowHost::pause_until(std::int64_t until_us) { sleep_until_us(until_us); }

std::int64_t WindowHost::wake_us(std::int64_t deadline_us, std::int64_t now, WaitReason) {
  hand_blink_over(deadline_us, now);
  return next_wake_us(deadline_us, now);
}

std::int64_t WindowHost::now_us() { return monotonic_now_us(); }

double WindowHost::clock_seconds() { return local_dos_clock_seconds(); }

void WindowHost::beep() {
  if (beep_turn() && ::isatty(STDOUT_FILENO) != 0) write_fully(STDOUT_FILENO, "\a");
}

std::unique_ptr<SoundOut> WindowHost::open_sound(const SoundRequest& request) { return open_alsa_sound(request); }

}  // namespace lumo
