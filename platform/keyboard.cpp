/*
 * Finds the scan code for a typed character and keeps the key queue. A press is counted first,
 * then either remembered by an active hot key or queued if there is room; take() removes the
 * oldest key and peek() leaves it there.
 */
#include "platform/keyboard.h"

#include <cctype>
#include <string_view>

namespace lumo {

Key keys::printable(char ch) {
  // Scan codes of the US layout's main block, so programs that look at them
  // see what a PC keyboard sends.
  static constexpr std::string_view kRow1 = "1234567890-=";   // 0x02..
  static constexpr std::string_view kRow2 = "qwertyuiop[]";   // 0x10..
  static constexpr std::string_view kRow3 = "asdfghjkl;'`";   // 0x1E..
  static constexpr std::string_view kRow4 = "\\zxcvbnm,./";   // 0x2B..
  static constexpr std::string_view kShift1 = "!@#$%^&*()_+";
  static constexpr std::string_view kShift2 = "QWERTYUIOP{}";
  static constexpr std::string_view kShift3 = "ASDFGHJKL:\"~";
  static constexpr std::string_view kShift4 = "|ZXCVBNM<>?";
  const auto u = static_cast<std::uint8_t>(ch);
  // The place in a row is the offset from its first scan code, and the shifted row gives the same
  // one: 'a' and 'A' both stand at 0, so both give 0x1E. -1 when the character is in neither.
  auto in = [&](std::string_view plain, std::string_view shifted, int base) -> int {
    auto pos = plain.find(ch);
    if (pos == std::string_view::npos) pos = shifted.find(ch);
    return pos == std::string_view::npos ? -1 : base + static_cast<int>(pos);
  };
  int code = in(kRow1, kShift1, 0x02);
  if (code < 0) code = in(kRow2, kShift2, 0x10);
  if (code < 0) code = in(kRow3, kShift3, 0x1E);
  if (code < 0) code = in(kRow4, kShift4, 0x2B);
  // These five stand in none of the rows, so their codes are set here.
  if (ch == ' ') code = scan::kSpace;
  if (ch == '\r') code = scan::kEnter;
  if (ch == 27) code = scan::kEscape;
  if (ch == '\t') code = scan::kTab;
  if (ch == 8) code = scan::kBackspace;
  // A character without a key here, such as one above 0x7F, keeps its code and gets scan code 0.
  return Key{u, static_cast<std::uint8_t>(code < 0 ? 0 : code)};
}

void Keyboard::press(Key key) {
  // Counted before the returns below, so a trapped or dropped key still ends a wait for any key.
  ++presses_;
  if (key.ch == 0 && key.scan >= scan::kF1 && key.scan < scan::kF1 + kHotKeys &&
      !command_running_) {
    HotKey& hot = hot_[key.scan - scan::kF1];
    if (hot.state != HotKeyState::off) {
      hot.remembered = true;  // one press is remembered; more add nothing
      return;
    }
  }
  if (queue_.size() >= kCapacity) return;
  queue_.push_back(key);
}

void Keyboard::press_without_key() { ++presses_; }

std::optional<Key> Keyboard::take() {
  if (queue_.empty()) return std::nullopt;
  Key key = queue_.front();
  queue_.pop_front();
  return key;
}

std::optional<Key> Keyboard::peek() const {
  if (queue_.empty()) return std::nullopt;
  return queue_.front();
}

}  // namespace lumo
