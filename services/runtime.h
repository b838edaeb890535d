#pragma once
// The operations both programs are written in: the text screen, the
// keyboard and its hot keys, text files on numbered channels, the clock, the
// command interpreter and the failure route. Every operation begins at a
// step boundary (see step()).
#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "services/failure.h"

namespace lumo {

class Runtime {
 public:
  explicit Runtime(Machine& machine);

  Machine& machine() { return machine_; }

  // --- Text screen and keyboard ---
  // Foreground 0-31 (16-31 blink), background 0-15 (taken mod 8); a missing one is kept.
  void set_colour(std::optional<int> foreground, std::optional<int> background = std::nullopt);
  // Row inside the text window or 25, column 1-80; a missing one is kept.
  void set_cursor(std::optional<int> row, std::optional<int> column = std::nullopt);
  // 1 <= top <= bottom <= 25; cursor to (top, 1); nothing cleared.
  void set_text_window(int top, int bottom);
  // The window's rows blank in the current colours; cursor to (top, 1).
  void clear_window();
  // Code page 437 bytes, by the print rules.
  void print_text(std::string_view text);
  void print_line(std::string_view text);
  // Never blocks the program's logic: "" for no key, one character, or NUL
  // and the scan code for an extended key. An empty poll may wait a few
  // milliseconds for input, so a polling loop does not spin.
  std::string poll_key();
  // Waits until any key goes down, Shift too; the key stays queued.
  void wait_key();
  void trap_hot_key(int n, std::function<void()> handler);
  void enable_hot_key(int n);
  void suspend_hot_key(int n);
  // The handler bound to hot key n (the program's loop runs it on a HotKeyHandover).
  const std::function<void()>& hot_key_handler(int n) const;

  int colour_foreground() const { return foreground_; }
  int colour_background() const { return background_; }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  int window_top() const { return window_top_; }
  int window_bottom() const { return window_bottom_; }

  // --- Files, clock and command shell ---
  void trap_errors(std::function<void()> routine);
  // At most 124 characters; run by the interpreter named by COMSPEC.
  void run_command(std::string_view line);
  void open_input(std::string_view name, int channel);
  std::string read_item(int channel);
  bool at_end(int channel);
  std::int64_t file_position(int channel);
  void seek_position(int channel, std::int64_t position);
  void close_file(int channel);
  void close_all();
  double clock_seconds();
  [[noreturn]] void end_program();

  // --- The step boundary ---
  // Takes in pending input and, when an enabled hot key has a remembered
  // press (and no failure routine runs), drops the press, counts the key as
  // suspended and throws HotKeyHandover. Called first by every operation,
  // and by the programs' pauses between their steps.
  void step();

  // Waits without spinning until the monotonic clock reaches deadline_us
  // (host time), still taking in keys. Used by pauses: it does not run step().
  void sleep_until(std::int64_t deadline_us);
  std::int64_t now_us();

  // --- The failure route ---
  // Decides what a Failure caught by the program's loop leads to: true when
  // the failure routine is set and not already running (it is now marked
  // running, and the caller continues with it); false when the failure
  // report must end the program.
  bool begin_failure_routine();
  bool failure_routine_running() const { return failure_running_; }
  const std::function<void()>& failure_routine() const { return failure_routine_; }
  // The failure report: the message on a new line with its place, then
  // "Beliebige Taste zum Fortsetzen drücken", a key, then exit code 0.
  [[noreturn]] void report_failure(const Failure& failure);

 private:
  // implementation state is the services' own
  Machine& machine_;
  int foreground_ = 7;
  int background_ = 0;
  int row_ = 1;
  int column_ = 1;
  int window_top_ = 1;
  int window_bottom_ = 24;
  std::array<std::function<void()>, 3> hot_key_handlers_{};
  std::function<void()> failure_routine_;
  bool failure_running_ = false;
};

}  // namespace lumo
