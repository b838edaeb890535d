#pragma once
// The operations both programs are written in: the text screen, the
// keyboard and its hot keys, text files on numbered channels, the clock, the
// command interpreter and the failure route. Every operation begins at a
// step boundary (see step()).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "services/data_directory.h"
#include "services/failure.h"

namespace lumo {

class Runtime {
 public:
  static constexpr int kChannels = 255;        // file channels 1-255
  static constexpr std::size_t kMaxCommandLength = 124;
  // An empty poll_key waits this long for a key: a polling loop does nothing
  // else meanwhile, so it wakes only when something is due (a key, a signal,
  // a blink edge inside the host's wait) or once a second (the page's host,
  // whose wait every key wakes, not even then).
  static constexpr std::int64_t kPollWait_us = 1'000'000;

  // Takes over the display's hardware cursor (row 25 counts as 24).
  explicit Runtime(Machine& machine);

  Machine& machine() { return machine_; }
  // The data directory this run unpacks into (see issue_unpack.h).
  DataDirectory& data_directory() { return data_directory_; }
  const DataDirectory& data_directory() const { return data_directory_; }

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
  // Waits until any key goes down, Shift too; the key stays queued. Keys
  // already queued stay queued and do not end the wait.
  void wait_key();
  void trap_hot_key(int n, std::function<void()> handler);
  void enable_hot_key(int n);
  void suspend_hot_key(int n);
  // The handler bound to hot key n (the program's loop runs it on a HotKeyHandover).
  const std::function<void()>& hot_key_handler(int n) const;

  int colour_foreground() const { return foreground_; }
  int colour_background() const { return background_; }
  // The attribute byte later output gets.
  std::uint8_t attribute() const;
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }  // 81: resting after column 80
  int window_top() const { return window_top_; }
  int window_bottom() const { return window_bottom_; }

  // --- Files, clock and command shell ---
  void trap_errors(std::function<void()> routine);
  // At most 124 characters; run by the interpreter named by COMSPEC.
  void run_command(std::string_view line);
  // Channel 1-255; the name is a DOS name relative to the current directory.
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
  // When an enabled hot key has a remembered press (and no failure routine
  // runs), drops the press, counts the key as suspended and throws
  // HotKeyHandover. Presses reach the keyboard while the host waits (key
  // polls, pauses); this looks at what they left. Called first by every
  // operation, and by the programs' pauses between their steps.
  void step();

  // Waits without spinning until the monotonic clock reaches deadline_us
  // (host time), still taking in keys. Used by pauses: it does not run step().
  void sleep_until(std::int64_t deadline_us);
  // The same, but a key going down ends it early: true then.
  bool sleep_until_or_key(std::int64_t deadline_us);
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
  struct Channel {
    std::string bytes;     // the whole file, read at open
    std::size_t next = 0;  // offset of the next byte to read
  };

  [[noreturn]] void fail(const char* message, std::string place) const;
  void check_hot_key_number(int n, const char* operation) const;
  Channel& open_channel(int channel, const char* operation);

  void put_byte(std::uint8_t byte);
  void new_line();
  void tab();
  void sync_cursor();
  // host.wait with the queued keys set aside, so that only a new press (or
  // the deadline) ends it; the queue is the same afterwards, new keys behind.
  // True when a key went down meanwhile.
  bool wait_for_new_press(std::int64_t deadline_us, WaitReason reason);

  Machine& machine_;
  DataDirectory data_directory_;
  int foreground_ = 7;
  int background_ = 0;
  int row_ = 1;
  int column_ = 1;
  int window_top_ = 1;
  int window_bottom_ = 24;
  std::array<std::function<void()>, 3> hot_key_handlers_{};
  std::function<void()> failure_routine_;
  bool failure_running_ = false;
  std::array<std::optional<Channel>, kChannels + 1> channels_{};  // index 0 unused
};

}  // namespace lumo
