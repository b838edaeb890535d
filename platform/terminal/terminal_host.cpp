/*
 * Runs the program on a Unix terminal: enter() switches it to raw mode and asks what it can do,
 * leave() puts it back, and drawing and input run in between. present() draws either through
 * pixels_, when a pixel mode was chosen and the screen fits, or through the text renderer_. Input
 * goes from input_ through deliver() to the keyboard, or into held_events_ while it cannot be
 * taken yet. A terminal that is too small stops the program in hold_while_unseen(), and the time
 * spent there is taken out of the clock. Modes that must be undone at exit are also recorded in
 * exit_guard, so each flag there has to change along with the member it mirrors.
 */
#include "platform/terminal/terminal_host.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/blink_schedule.h"
#include "platform/display.h"
#include "platform/fd_io.h"
#include "platform/host_shared/alsa_sound.h"
#include "platform/host_shared/exit_guard.h"
#include "platform/host_shared/system_clock.h"
#include "platform/keyboard.h"
#include "platform/terminal/colour_query.h"
#include "platform/terminal/terminal_query.h"

namespace lumo {
namespace {

// Works on a copy, so the original settings stay intact for leave().
termios raw_mode_of(const termios& original) {
  termios raw = original;
  // Enter arrives as the carriage return it is, and Ctrl-S and Ctrl-Q reach the program instead of
  // pausing the output.
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // With ISIG off Ctrl-C is read as byte 3 and raises no SIGINT, so it comes through the input
  // like other keys.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 0;  // poll(2) does the waiting
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

// The first test that fails gives the message; nullopt means no objection was found. An unset TERM
// is accepted.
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

// A device passed in is borrowed and must outlive the host; otherwise the host owns one.
// own_console_font_ has to be initialised before console_font_, which is built from it. The input
// decoder reads time through now_us(), so its timing leaves out holds as well.
TerminalHost::TerminalHost(ConsoleFontDevice* console_font)
    : input_(in_fd_, [this] { return now_us(); }),
      renderer_(colour_mode_from_environment(std::getenv("TERM"), std::getenv("COLORTERM")), GlyphSet::from_locale()),
      own_console_font_(console_font == nullptr ? std::make_unique<IoctlConsoleFontDevice>(out_fd_) : nullptr),
      console_font_(console_font != nullptr ? *console_font : *own_console_font_, std::getenv("TERM")) {}

TerminalHost::~TerminalHost() { leave(nullptr); }

std::optional<std::string> TerminalHost::enter(const char*) {
  if (entered_) return std::nullopt;
  // Nothing has been changed at this point, so a failure leaves entered_ false and leave() has
  // nothing to undo.
  if (::tcgetattr(in_fd_, &saved_termios_) != 0) {
    return unusable_reason().value_or("the magazine needs a terminal: standard input is not one");
  }
  raw_termios_ = raw_mode_of(saved_termios_);
  // The guard gets both sets of settings before the terminal is switched, so there is no moment in
  // raw mode without it.
  exit_guard::install(in_fd_, out_fd_, saved_termios_, raw_termios_, input_.wake_fd());
  ::tcsetattr(in_fd_, TCSANOW, &raw_termios_);
  // Set before the steps below, so that leave() undoes them if one of them throws.
  entered_ = true;
  console_font_.begin();
  write_all(exit_guard::kEnterSequence);
  renderer_.invalidate();
  update_size();
  ask_terminal();
  if (kitty_available_) {
    const exit_guard::ModeChangeHeld held;
    write_all(exit_guard::kKittyDisambiguate);
    kitty_disambiguating_ = true;
    exit_guard::set_kitty_disambiguating(true);
  }
  return std::nullopt;
}

// Undoes enter() roughly in reverse and does nothing when not entered, so the destructor may
// follow an explicit call. Images and keyboard modes go before the leave sequence, and the saved
// settings return only after the last bytes are written.
void TerminalHost::leave(const Display* final_screen) {
  if (!entered_) return;
  console_font_.restore();
  remove_pixels();
  std::string out;
  {
    const exit_guard::ModeChangeHeld held;
    if (kitty_pushed_) out += exit_guard::kKittyPop;
    // The any-key wait and enter() each push an entry of their own, so leaving during such a wait
    // takes two pops.
    if (kitty_disambiguating_) out += exit_guard::kKittyPop;
    write_all(out);
    kitty_pushed_ = false;
    kitty_disambiguating_ = false;
    exit_guard::set_kitty_pushed(false);
    exit_guard::set_kitty_disambiguating(false);
  }
  out = exit_guard::kLeaveSequence;
  // Still without output processing, so the picture's line ends go out as written.
  // The picture from the normal screen's top, as the PC's screen stood.
  if (final_screen != nullptr)
    out += "\x1b[H\x1b[2J" + final_picture(*final_screen, renderer_.colour_mode(), renderer_.glyphs());
  write_all(out);
  ::tcsetattr(in_fd_, TCSADRAIN, &saved_termios_);
  exit_guard::uninstall();
  // A later enter() must not start with the focus state of this session.
  attention_ = Attention{};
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
  // Keys typed while the answers were awaited come back mixed in with them. They are decoded here
  // and kept for deliver_held_events(), since no keyboard need be attached yet.
  for (const InputEvent& event : input_.feed(result.typed)) {
    if (event.kind == InputEvent::Kind::status_string) status_strings.push_back(event.text);
    else held_events_.push_back(event);
  }
  // These are views into status_strings, which must not change while they are in use.
  const std::vector<std::string_view> answers(status_strings.begin(), status_strings.end());
  renderer_.set_colour_mode(colour_mode_of(term, std::getenv("COLORTERM"), direct_colour_of(answers)));
  if (!graphics) return;
  winsize size{};
  CellPixels winsize_pixels;
  if (::ioctl(out_fd_, TIOCGWINSZ, &size) == 0) winsize_pixels = CellPixels{size.ws_xpixel, size.ws_ypixel};
  const CellPixels cell = cell_pixels_of(result.answers, winsize_pixels, size.ws_col, size.ws_row);
  const PixelMode mode = choose_pixel_mode(pixel_choice_, result.answers, cell,
                                           inside_multiplexer(term, std::getenv("TMUX"), std::getenv("STY")));
  // pixels_ stays empty in text mode, which is what sends present() to the text renderer.
  if (mode == PixelMode::text) return;
  pixels_.emplace(mode, cell);
  // pixels_ did not exist when enter() called update_size(), so it is given the size here.
  pixels_->set_terminal_size(size.ws_col, size.ws_row);
  // Without animations the phase edges are sent (and wake the program).
  pixels_->set_kitty_animation(result.answers.kitty_animation);
}

void TerminalHost::present_pixels() {
  // After text cells were on the screen, nothing the pixel renderer remembers of it holds.
  if (!pixels_shown_) pixels_->invalidate();
  const std::string frame = pixels_->frame(*display_, now_us(), attention_);
  if (pixels_->cursor_styled()) exit_guard::set_cursor_styled(true);  // before the bytes that style it
  write_all(frame);
  if (!pixels_shown_ && pixels_->mode() == PixelMode::kitty) exit_guard::set_kitty_images_shown(true);
  pixels_shown_ = true;
}

// Back to text cells (the too-small message, the end): kitty's images
// deleted; sixel's go under the cells the text renderer writes.
void TerminalHost::remove_pixels() {
  if (!pixels_shown_) return;
  write_all(pixels_->removal());
  exit_guard::set_kitty_images_shown(false);
  exit_guard::set_cursor_styled(false);
  pixels_shown_ = false;
  // The cells the text renderer remembers were covered by pixels, so its next frame must repaint
  // rather than diff.
  renderer_.invalidate();
}

void TerminalHost::update_size() {
  winsize size{};
  if (::ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    renderer_.set_terminal_size(size.ws_col, size.ws_row);
    if (pixels_) pixels_->set_terminal_size(size.ws_col, size.ws_row);
  } else {
    // When the size cannot be read, 80x25 is assumed, which makes fits() true and so avoids a hold
    // that might not end.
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
  // Both requests are taken before either is acted on. A continue also rereads the size, as the
  // window may have changed while the program was stopped. A resize alone needs no invalidate()
  // for the text renderer, because set_terminal_size() repaints on a change.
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
  // Reached without a pixel mode, or when the screen does not fit; in the latter case the
  // renderer's frame is the too-small message.
  remove_pixels();
  console_font_.show(*display_);
  write_all(renderer_.frame(*display_, shown_phase(now_us(), attention_).blink_lit));
}

// Focus changes apply at once, even during a hold. Other events are queued while holding, except
// an interrupt, which must still end the program; it throws, and the events after it in the batch
// are dropped.
void TerminalHost::deliver(const std::vector<InputEvent>& events) {
  for (const InputEvent& event : events) {
    if (event.kind == InputEvent::Kind::focus_in || event.kind == InputEvent::Kind::focus_out) {
      attention_.focused = event.kind == InputEvent::Kind::focus_in;
      continue;
    }
    if (holding_ && event.kind != InputEvent::Kind::interrupt) {
      held_events_.push_back(event);
      continue;
    }
    switch (event.kind) {
      case InputEvent::Kind::key: keyboard_->press(event.key); break;
      case InputEvent::Kind::lone_modifier: keyboard_->press_without_key(); break;
      case InputEvent::Kind::interrupt: throw Interrupted{0};
      case InputEvent::Kind::focus_in:
      case InputEvent::Kind::focus_out:
      case InputEvent::Kind::kitty_flags:
      case InputEvent::Kind::device_attributes:
      case InputEvent::Kind::status_string: break;  // late answers to enter()'s questions
    }
  }
}

void TerminalHost::deliver_held_events() {
  if (held_events_.empty() || keyboard_ == nullptr) return;
  // Moved out first, because deliver() may append to held_events_ while this list is being walked.
  const std::vector<InputEvent> events = std::move(held_events_);
  held_events_.clear();
  deliver(events);
}

void TerminalHost::pause_until(std::int64_t until_us) { sleep_until_us(until_us); }

void TerminalHost::take_input() {
  throw_if_interrupted();
  hold_while_unseen();  // work paced by frames holds too
  deliver_held_events();
}

std::int64_t TerminalHost::wake_us(std::int64_t deadline_us, std::int64_t now, WaitReason) {
  // With no picture visible no blink edge matters, so only the caller's deadline counts.
  if (display_ == nullptr || !renderer_.fits()) return deadline_us;
  // Only the edges of what the terminal does not blink itself wake: text
  // cells and sixel show the terminal's own cursor, kitty runs the looks
  // that change as animations.
  const PixelRenderer::Follows edges = pixels_
                                           ? pixels_->edges_sent(*display_)
                                           : PixelRenderer::Follows{false, VgaPicture::has_blinking_cells(*display_)};
  return std::min(deadline_us, next_shown_phase_change_us(now, attention_, edges.cursor, edges.blink));
}

void TerminalHost::sleep_until(std::int64_t wake_us, WaitReason) {
  const TerminalInput::Read read = input_.read_until(wake_us);
  // What was read before the input ended is delivered first; the end itself is then treated as a
  // hangup.
  deliver(read.events);
  if (read.ended) throw Interrupted{SIGHUP};
}

void TerminalHost::hold_while_unseen() {
  // holding_ also keeps a nested call from starting a second hold, which would count the same time
  // twice.
  if (!entered_ || display_ == nullptr || holding_) return;
  take_redraw_requests();
  if (renderer_.fits()) return;
  struct Hold {
    TerminalHost& host;
    std::int64_t from = monotonic_now_us();
    explicit Hold(TerminalHost& h) : host(h) { host.holding_ = true; }
    // Runs on an exception too, so an interrupt during the hold leaves neither the flag set nor
    // the time uncounted.
    ~Hold() {
      host.holding_ = false;
      host.held_us_ += monotonic_now_us() - from;
    }
  } hold(*this);
  // The hold is still in force when the flush below is delivered, so those events join
  // held_events_ and wait for deliver_held_events().
  while (!renderer_.fits()) {
    throw_if_interrupted();
    present();  // the too-small message
    sleep_until(kForever, WaitReason::key);
    take_redraw_requests();
  }
  // A lone Escape typed last is one: the clock jumps back when the hold ends.
  deliver(input_.flush());
}

// The program's clock, without finished holds. It runs on during a hold and drops back at its end:
// for a hold from 5 s to 8 s, held_us_ grows by 3 s and the clock reads 5 s again.
std::int64_t TerminalHost::now_us() { return monotonic_now_us() - held_us_; }

double TerminalHost::clock_seconds() { return local_dos_clock_seconds(held_us_); }

void TerminalHost::beep() {
  // beep_turn() is not asked unless the terminal is entered.
  if (entered_ && beep_turn()) write_all("\a");
}

std::unique_ptr<SoundOut> TerminalHost::open_sound(const SoundRequest& request) { return open_alsa_sound(request); }

void TerminalHost::begin_any_key_wait() {
  // kitty_pushed_ limits this to one push however often it is called, so the single pop in
  // end_any_key_wait() matches it.
  if (!entered_ || !kitty_available_ || kitty_pushed_) return;
  const exit_guard::ModeChangeHeld held;
  write_all(exit_guard::kKittyPush);
  kitty_pushed_ = true;
  exit_guard::set_kitty_pushed(true);
}

void TerminalHost::end_any_key_wait() {
  if (!kitty_pushed_) return;
  const exit_guard::ModeChangeHeld held;
  write_all(exit_guard::kKittyPop);
  kitty_pushed_ = false;
  exit_guard::set_kitty_pushed(false);
}

void TerminalHost::write_all(std::string_view bytes) const {
  write_fully(out_fd_, bytes);  // false: the terminal is gone, nothing more to show
}

}  // namespace lumo
