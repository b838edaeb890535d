#include "platform/terminal/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/blink_schedule.h"
#include "platform/display.h"
#include "platform/fd_io.h"
#include "platform/host_shared/exit_guard.h"
#include "platform/host_shared/system_clock.h"
#include "platform/keyboard.h"
#include "platform/terminal/colour_query.h"
#include "platform/terminal/terminal_query.h"

namespace lumo {
namespace {

termios raw_mode_of(const termios& original) {
  termios raw = original;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 0;  // poll(2) does the waiting
  raw.c_cc[VTIME] = 0;
  return raw;
}

timespec timespec_from_us(std::int64_t us) {
  return timespec{static_cast<time_t>(us / 1'000'000), static_cast<long>(us % 1'000'000) * 1000};
}

}  // namespace

std::optional<std::string> TerminalHost::unusable_reason() {
  if (::isatty(STDIN_FILENO) == 0) return "the magazine needs a terminal: standard input is not one";
  if (::isatty(STDOUT_FILENO) == 0) return "the magazine needs a terminal: standard output is not one";
  // Emacs's shell buffer and the like: every frame places the cursor.
  if (const char* term = std::getenv("TERM"); term != nullptr && std::string_view(term) == "dumb") {
    return "the magazine needs a terminal that can place the cursor, and TERM=dumb says this one cannot: "
           "start it in a terminal emulator, or in a window of its own (--window)";
  }
  return std::nullopt;
}

TerminalHost::TerminalHost(ConsoleFontDevice* console_font)
    : renderer_(colour_mode_from_environment(std::getenv("TERM"), std::getenv("COLORTERM")), GlyphSet::from_locale()),
      own_console_font_(console_font == nullptr ? std::make_unique<IoctlConsoleFontDevice>(out_fd_) : nullptr),
      console_font_(console_font != nullptr ? *console_font : *own_console_font_, std::getenv("TERM")) {
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wake_read_fd_ = fds[0];
    wake_write_fd_ = fds[1];
  }
}

TerminalHost::~TerminalHost() {
  leave(nullptr);
  if (wake_read_fd_ >= 0) ::close(wake_read_fd_);
  if (wake_write_fd_ >= 0) ::close(wake_write_fd_);
}

void TerminalHost::enter() {
  if (entered_) return;
  if (::tcgetattr(in_fd_, &saved_termios_) != 0) return;  // no terminal: see unusable_reason()
  raw_termios_ = raw_mode_of(saved_termios_);
  exit_guard::install(in_fd_, out_fd_, saved_termios_, raw_termios_, wake_write_fd_);
  ::tcsetattr(in_fd_, TCSANOW, &raw_termios_);
  entered_ = true;
  console_font_.begin();
  write_all(exit_guard::kEnterSequence);
  renderer_.invalidate();
  update_size();
  ask_terminal();
}

void TerminalHost::leave(const Display* final_screen) {
  if (!entered_) return;
  console_font_.restore();
  remove_pixels();
  std::string out;
  if (kitty_pushed_) out += exit_guard::kKittyPop;
  out += exit_guard::kLeaveSequence;
  // Still without output processing, so the picture's line ends go out as written.
  // The picture from the normal screen's top, as the PC's screen stood.
  if (final_screen != nullptr)
    out += "\x1b[H\x1b[2J" + final_picture(*final_screen, renderer_.colour_mode(), renderer_.glyphs());
  write_all(out);
  ::tcsetattr(in_fd_, TCSADRAIN, &saved_termios_);
  exit_guard::uninstall();
  kitty_pushed_ = false;
  entered_ = false;
}

void TerminalHost::die_by_signal(int signal) { exit_guard::die_by_signal(signal); }

// One round of questions: every answer comes before the DA1 reply, which
// every terminal gives, so that reply ends the wait early. The direct
// colour question's answers reach the key decoder as status strings.
void TerminalHost::ask_terminal() {
  const char* term = std::getenv("TERM");
  const bool console = term != nullptr && std::string_view(term) == "linux";
  const bool graphics = pixel_choice_ != PixelChoice::off && !console;
  const QueryResult result = query_terminal(in_fd_, out_fd_, graphics, kDetectTimeoutUs);
  kitty_available_ = result.answers.kitty_keyboard;
  std::vector<std::string> status_strings;
  for (const InputEvent& event : decoder_.feed(result.typed, now_us())) {
    if (event.kind == InputEvent::Kind::status_string) status_strings.push_back(event.text);
    else held_events_.push_back(event);
  }
  const std::vector<std::string_view> answers(status_strings.begin(), status_strings.end());
  renderer_.set_colour_mode(colour_mode_of(term, std::getenv("COLORTERM"), direct_colour_of(answers)));
  if (!graphics) return;
  winsize size{};
  CellPixels winsize_pixels;
  if (::ioctl(out_fd_, TIOCGWINSZ, &size) == 0) winsize_pixels = CellPixels{size.ws_xpixel, size.ws_ypixel};
  const CellPixels cell = cell_pixels_of(result.answers, winsize_pixels, size.ws_col, size.ws_row);
  const PixelMode mode = choose_pixel_mode(pixel_choice_, result.answers, cell,
                                           inside_multiplexer(term, std::getenv("TMUX"), std::getenv("STY")));
  if (mode == PixelMode::text) return;
  pixels_.emplace(mode, cell);
  pixels_->set_terminal_size(size.ws_col, size.ws_row);
}

void TerminalHost::present_pixels() {
  if (!pixels_shown_) pixels_->invalidate();
  write_all(pixels_->frame(*display_, vga_phase_at(now_us())));
  if (!pixels_shown_ && pixels_->mode() == PixelMode::kitty) exit_guard::set_kitty_images_shown(true);
  pixels_shown_ = true;
}

// Back to text cells (the too-small message, the end): kitty's images
// deleted; sixel's go under the cells the text renderer writes.
void TerminalHost::remove_pixels() {
  if (!pixels_shown_) return;
  write_all(pixels_->removal());
  exit_guard::set_kitty_images_shown(false);
  pixels_shown_ = false;
  renderer_.invalidate();
}

void TerminalHost::attach(Display& display, Keyboard& keyboard) {
  display_ = &display;
  keyboard_ = &keyboard;
}

void TerminalHost::update_size() {
  winsize size{};
  if (::ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    renderer_.set_terminal_size(size.ws_col, size.ws_row);
    if (pixels_) pixels_->set_terminal_size(size.ws_col, size.ws_row);
  } else {
    renderer_.set_terminal_size(Display::kCols, Display::kRows);
  }
}

void TerminalHost::throw_if_interrupted() {
  if (const int signal = exit_guard::pending_interrupt(); signal != 0) {
    exit_guard::cancel_fallback();
    throw Interrupted{signal};
  }
}

void TerminalHost::take_redraw_requests() {
  const bool resized = exit_guard::take_resize_request();
  const bool continued = exit_guard::take_redraw_request();
  if (continued) renderer_.invalidate();
  if ((continued || resized) && pixels_) pixels_->invalidate();
  if (resized || continued) update_size();
}

void TerminalHost::present() {
  if (!entered_ || display_ == nullptr) return;
  take_redraw_requests();
  if (pixels_ && renderer_.fits()) {
    present_pixels();
    return;
  }
  remove_pixels();
  console_font_.show(*display_);
  write_all(renderer_.frame(*display_, vga_phase_at(now_us()).blink_lit));
}

void TerminalHost::deliver(const std::vector<InputEvent>& events) {
  for (const InputEvent& event : events) {
    if (holding_ && event.kind != InputEvent::Kind::interrupt) {
      held_events_.push_back(event);
      continue;
    }
    switch (event.kind) {
      case InputEvent::Kind::key: keyboard_->press(event.key); break;
      case InputEvent::Kind::lone_modifier: keyboard_->press_without_key(); break;
      case InputEvent::Kind::interrupt: throw Interrupted{0};
      case InputEvent::Kind::kitty_flags:
      case InputEvent::Kind::device_attributes:
      case InputEvent::Kind::status_string: break;  // late answers to enter()'s questions
    }
  }
}

void TerminalHost::deliver_held_events() {
  if (held_events_.empty() || keyboard_ == nullptr) return;
  const std::vector<InputEvent> events = std::move(held_events_);
  held_events_.clear();
  deliver(events);
}

bool TerminalHost::read_input(std::int64_t now) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(in_fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno == EAGAIN;
    if (got == 0) return true;  // VMIN 0: nothing more for now
    deliver(decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(got)), now));
    if (static_cast<std::size_t>(got) < sizeof buffer) return true;
  }
}

std::int64_t TerminalHost::next_wake_us(std::int64_t deadline_us, std::int64_t now) const {
  std::int64_t wake_us = deadline_us;
  if (const auto escape = decoder_.timeout_deadline_us()) wake_us = std::min(wake_us, *escape);
  if (display_ == nullptr || !renderer_.fits()) return wake_us;
  if (pixels_) {
    if (PixelRenderer::phase_edges_matter(*display_)) wake_us = std::min(wake_us, next_vga_phase_change_us(now));
  } else if (Renderer::has_blinking_cells(*display_)) {
    wake_us = std::min(wake_us, next_vga_blink_change_us(now));
  }
  return wake_us;
}

void TerminalHost::poll_until(std::int64_t wake_us) {
  std::int64_t now = now_us();
  pollfd fds[2] = {{in_fd_, POLLIN, 0}, {wake_read_fd_, POLLIN, 0}};
  const timespec timeout = timespec_from_us(std::max<std::int64_t>(0, wake_us - now));
  const bool forever = wake_us == kForever;
  const int ready = ::ppoll(fds, 2, forever ? nullptr : &timeout, nullptr);
  if (ready < 0 && errno != EINTR) throw Interrupted{SIGHUP};
  now = now_us();
  if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
    char drain[64];
    while (::read(wake_read_fd_, drain, sizeof drain) > 0) {
    }
  }
  if (ready > 0 && (fds[0].revents & POLLIN) != 0 && !read_input(now)) {
    throw Interrupted{SIGHUP};
  }
  if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    throw Interrupted{SIGHUP};  // the terminal went away: waiting on would spin
  }
  if (const auto escape = decoder_.timeout_deadline_us(); escape && now >= *escape) {
    deliver(decoder_.expire(now));
  }
}

void TerminalHost::frame(std::int64_t due_us) {
  if (keyboard_ == nullptr) {
    sleep_until_us(due_us);
    present();
    return;
  }
  throw_if_interrupted();
  hold_while_unseen();  // work paced by frames holds too
  deliver_held_events();
  while (now_us() < due_us) {
    std::int64_t wake_us = due_us;
    if (const auto escape = decoder_.timeout_deadline_us()) wake_us = std::min(wake_us, *escape);
    poll_until(wake_us);
    throw_if_interrupted();
  }
  present();
}

void TerminalHost::wait(std::int64_t deadline_us, WaitReason reason) {
  if (keyboard_ == nullptr) {  // nothing to take keys: just the time
    if (deadline_us != kForever) sleep_until_us(deadline_us);
    return;
  }
  const std::uint64_t presses_before = keyboard_->presses();
  for (;;) {
    throw_if_interrupted();
    hold_while_unseen();
    present();
    deliver_held_events();
    if (keyboard_->has_key() || keyboard_->presses() != presses_before) return;
    poll_until(next_wake_us(deadline_us, now_us()));
    if (keyboard_->has_key() || keyboard_->presses() != presses_before) {
      present();
      return;
    }
    if (now_us() >= deadline_us) return;
  }
}

void TerminalHost::hold_while_unseen() {
  if (!entered_ || display_ == nullptr || holding_) return;
  take_redraw_requests();
  if (renderer_.fits()) return;
  struct Hold {
    TerminalHost& host;
    std::int64_t from = monotonic_now_us();
    explicit Hold(TerminalHost& h) : host(h) { host.holding_ = true; }
    ~Hold() {
      host.holding_ = false;
      host.held_us_ += monotonic_now_us() - from;
    }
  } hold(*this);
  while (!renderer_.fits()) {
    throw_if_interrupted();
    present();  // the too-small message
    const std::int64_t now = now_us();
    const auto escape = decoder_.timeout_deadline_us();
    pollfd fds[2] = {{in_fd_, POLLIN, 0}, {wake_read_fd_, POLLIN, 0}};
    const timespec timeout = timespec_from_us(escape ? std::max<std::int64_t>(0, *escape - now) : 0);
    const int ready = ::ppoll(fds, 2, escape ? &timeout : nullptr, nullptr);
    if (ready < 0 && errno != EINTR) throw Interrupted{SIGHUP};
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
      char drain[64];
      while (::read(wake_read_fd_, drain, sizeof drain) > 0) {
      }
    }
    if (ready > 0 && (fds[0].revents & POLLIN) != 0 && !read_input(now_us())) throw Interrupted{SIGHUP};
    if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) throw Interrupted{SIGHUP};
    if (escape && now_us() >= *escape) deliver(decoder_.expire(now_us()));
    take_redraw_requests();
  }
  // A lone Escape typed last is one: the clock jumps back when the hold ends.
  if (decoder_.timeout_deadline_us()) deliver(decoder_.expire(kForever));
}

std::int64_t TerminalHost::now_us() { return monotonic_now_us() - held_us_; }

double TerminalHost::clock_seconds() { return local_dos_clock_seconds(held_us_); }

void TerminalHost::beep() {
  const std::int64_t now = now_us();
  if (!entered_ || now - last_beep_us_ < kBeepGapUs) return;
  last_beep_us_ = now;
  write_all("\a");
}

void TerminalHost::begin_any_key_wait() {
  if (!entered_ || !kitty_available_ || kitty_pushed_) return;
  write_all(exit_guard::kKittyPush);
  kitty_pushed_ = true;
  exit_guard::set_kitty_pushed(true);
}

void TerminalHost::end_any_key_wait() {
  if (!kitty_pushed_) return;
  write_all(exit_guard::kKittyPop);
  kitty_pushed_ = false;
  exit_guard::set_kitty_pushed(false);
}

void TerminalHost::write_all(std::string_view bytes) const {
  write_fully(out_fd_, bytes);  // false: the terminal is gone, nothing more to show
}

}  // namespace lumo
