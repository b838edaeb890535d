#include "platform/terminal/line_host.h"

#include <termios.h>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/fd_io.h"
#include "platform/host_shared/exit_guard.h"
#include "platform/host_shared/system_clock.h"
#include "platform/keyboard.h"
#include "platform/terminal/terminal_input.h"

namespace lumo {
namespace {

bool is_blank(std::uint8_t ch) { return ch == ' ' || ch == 0x00 || ch == 0xFF; }

constexpr Key kCtrlC{3, 0x2E};  // as the BIOS queues it

}  // namespace

LineHost::LineHost(int out_fd, int in_fd)
    : out_fd_(out_fd), in_fd_(in_fd), input_(in_fd_, [this] { return now_us(); }) {}

void LineHost::attach(Display& display, Keyboard& keyboard) {
  display_ = &display;
  keyboard_ = &keyboard;
}

std::string LineHost::row_line(int row) const {
  int last = Display::kCols;
  while (last > display_->written_extent(row) && is_blank(display_->at(row, last).ch)) --last;
  std::string line;
  for (int col = 1; col <= last; ++col) {
    const std::uint8_t ch = display_->at(row, col).ch;
    append_utf8(line, is_blank(ch) ? U' ' : cp437_to_unicode(ch));
  }
  return line;
}

void LineHost::follow_scrolling() {
  // The rows written so far may have moved up: find the smallest shift under
  // which the screen still shows them.
  const int count = static_cast<int>(written_.size());
  for (int shift = 0; shift < count; ++shift) {
    bool matches = true;
    for (int row = 1; row + shift <= count && matches; ++row) {
      matches = row_line(row) == written_[row + shift - 1];
    }
    if (matches) {
      written_.erase(written_.begin(), written_.begin() + shift);
      return;
    }
  }
  written_.clear();
}

void LineHost::write_line(const std::string& line) {
  std::string out;
  if (!partial_.empty() && line.compare(0, partial_.size(), partial_) == 0) {
    out = line.substr(partial_.size());
  } else {
    if (!partial_.empty()) out = "\n";
    out += line;
  }
  partial_.clear();
  write_all(out + "\n");
  written_.push_back(line);
}

void LineHost::present() {
  if (display_ == nullptr) return;
  follow_scrolling();
  while (static_cast<int>(written_.size()) < display_->cursor_row() - 1) {
    write_line(row_line(static_cast<int>(written_.size()) + 1));
  }
}

std::optional<std::string> LineHost::enter(const char*) {
  exit_guard::install_without_terminal();
  return std::nullopt;
}

void LineHost::leave(const Display*) { finish(); }

void LineHost::finish() {
  if (display_ == nullptr) return;
  present();
  const std::string last = row_line(display_->cursor_row());
  if (!last.empty()) write_line(last);
}

void LineHost::write_partial_cursor_row() {
  // A prompt without line end ("... drücken") must show before the key wait.
  const int row = display_->cursor_row();
  if (static_cast<int>(written_.size()) != row - 1) return;
  std::string line = row_line(row);
  if (line.compare(0, partial_.size(), partial_) != 0) return;
  if (line.size() > partial_.size()) {
    write_all(line.substr(partial_.size()));
    partial_ = line;
  }
}

void LineHost::frame(std::int64_t due_us) {
  present();
  sleep_until_us(due_us);
}

void LineHost::wait(std::int64_t deadline_us, WaitReason reason) {
  present();
  if (keyboard_ == nullptr || keyboard_->has_key()) return;
  if (reason == WaitReason::key) {
    if (read_one_key(deadline_us)) return;
    // Nobody can answer: a wait for a key ends as if Enter went down (the
    // failure report waits until a key is queued); a poll just finds nothing.
    if (deadline_us == kForever) {
      keyboard_->press(keys::kEnter);
      return;
    }
  }
  if (deadline_us != kForever) sleep_until_us(deadline_us);
}

// Writes the cursor row's prompt, then reads. True when a key arrived, or
// the deadline passed; false when there is no terminal to read from (the
// caller then counts the wait as answered).
bool LineHost::read_one_key(std::int64_t deadline_us) {
  termios saved{};
  const bool terminal = !input_ended_ && ::isatty(in_fd_) != 0 && ::tcgetattr(in_fd_, &saved) == 0;
  if (terminal) {
    termios keyed = saved;
    keyed.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);  // Ctrl-C is a key here too
    keyed.c_cc[VMIN] = 0;
    keyed.c_cc[VTIME] = 0;
    // Known to the exit guard, so a signal during the wait puts them back too.
    exit_guard::change_modes(in_fd_, saved, keyed);
  }
  struct ModesBack {
    bool changed;
    ~ModesBack() {
      if (changed) exit_guard::restore_modes();
    }
  } modes_back{terminal};
  // The prompt shows once the terminal takes single keys, so whoever sees
  // it finds the terminal ready for the key.
  write_partial_cursor_row();
  if (!terminal) return false;
  for (;;) {
    if (now_us() >= deadline_us) return true;
    const TerminalInput::Read read = input_.read_until(deadline_us);
    bool pressed = false;
    for (const InputEvent& event : read.events) {
      if (event.kind == InputEvent::Kind::key) keyboard_->press(event.key);
      if (event.kind == InputEvent::Kind::interrupt) keyboard_->press(kCtrlC);
      pressed |= event.kind == InputEvent::Kind::key || event.kind == InputEvent::Kind::interrupt;
    }
    if (pressed) return true;
    if (read.ended) {
      input_ended_ = true;
      return false;
    }
  }
}

std::int64_t LineHost::now_us() { return monotonic_now_us(); }

double LineHost::clock_seconds() { return local_dos_clock_seconds(); }

void LineHost::write_all(const std::string& bytes) const { write_fully(out_fd_, bytes); }

}  // namespace lumo
