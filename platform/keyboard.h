#pragma once
// The BIOS keyboard: a queue of (character, scan code) pairs, and the trap
// that takes F1 to F3 before they reach the queue.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>

namespace lumo {

// A key as the BIOS queues it. Extended keys have ch 0 and their scan code.
struct Key {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  bool operator==(const Key&) const = default;
};

namespace scan {
inline constexpr std::uint8_t kEscape = 0x01;
inline constexpr std::uint8_t kBackspace = 0x0E;
inline constexpr std::uint8_t kTab = 0x0F;
inline constexpr std::uint8_t kEnter = 0x1C;
inline constexpr std::uint8_t kSpace = 0x39;
inline constexpr std::uint8_t kF1 = 0x3B;  // F2 to F10 follow: 0x3C .. 0x44
inline constexpr std::uint8_t kF10 = 0x44;
inline constexpr std::uint8_t kF11 = 0x85;
inline constexpr std::uint8_t kF12 = 0x86;
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPageUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPageDown = 0x51;
inline constexpr std::uint8_t kInsert = 0x52;
inline constexpr std::uint8_t kDelete = 0x53;
}  // namespace scan

namespace keys {
inline constexpr Key kUp{0, scan::kUp};
inline constexpr Key kDown{0, scan::kDown};
inline constexpr Key kLeft{0, scan::kLeft};
inline constexpr Key kRight{0, scan::kRight};
inline constexpr Key kEnter{13, scan::kEnter};
inline constexpr Key kEscape{27, scan::kEscape};
inline constexpr Key kSpace{' ', scan::kSpace};
constexpr Key function(int n) {  // F1 .. F12
  return Key{0, static_cast<std::uint8_t>(n <= 10 ? scan::kF1 + n - 1 : scan::kF11 + n - 11)};
}
Key printable(char ch);  // an ordinary character key with its scan code
}  // namespace keys

enum class HotKeyState { off, enabled, suspended };

class Keyboard {
 public:
  static constexpr std::size_t kCapacity = 15;  // the BIOS buffer: a 16th key is dropped
  static constexpr int kHotKeys = 3;            // hot key n is F(n)

  // A key went down. While hot key n is enabled or suspended (and no command
  // runs), F(n) is taken here and remembered instead of queued.
  void press(Key key);
  // A key went down that queues nothing (a lone Shift).
  void press_without_key();

  bool has_key() const { return !queue_.empty(); }
  std::optional<Key> take();
  std::optional<Key> peek() const;
  void clear() { queue_.clear(); }
  std::size_t size() const { return queue_.size(); }

  // Counts every key that went down, queued, trapped or not queueing at all:
  // what "wait until any key goes down" watches.
  std::uint64_t presses() const { return presses_; }

  HotKeyState hot_key_state(int n) const { return hot_[n - 1].state; }
  void set_hot_key_state(int n, HotKeyState state) { hot_[n - 1].state = state; }
  bool remembered(int n) const { return hot_[n - 1].remembered; }
  void forget(int n) { hot_[n - 1].remembered = false; }

  // While a command line runs, keys go to its program: F1-F3 are queued.
  void set_command_running(bool running) { command_running_ = running; }
  bool command_running() const { return command_running_; }

 private:
  struct HotKey {
    HotKeyState state = HotKeyState::off;
    bool remembered = false;
  };
  std::deque<Key> queue_;
  std::array<HotKey, kHotKeys> hot_{};
  std::uint64_t presses_ = 0;
  bool command_running_ = false;
};

}  // namespace lumo
