// The keyboard: key polls, the wait for any key, the hot keys and the step
// boundary where a remembered hot-key press is handed over.
#include <string>
#include <vector>

#include "services/runtime.h"

namespace lumo {
namespace {

// Ends the host's any-key mode on every way out of the wait.
class AnyKeyWait {
 public:
  explicit AnyKeyWait(Host& host) : host_(host) { host_.begin_any_key_wait(); }
  ~AnyKeyWait() { host_.end_any_key_wait(); }
  AnyKeyWait(const AnyKeyWait&) = delete;
  AnyKeyWait& operator=(const AnyKeyWait&) = delete;

 private:
  Host& host_;
};

// Takes the queued keys out for the length of a wait and puts them back in
// front of whatever arrives meanwhile, on every way out of the wait. A host
// returns from wait() at once while the queue holds a key, so a pause or a
// wait for a new key would otherwise spin as long as a typed-ahead key sits
// in the queue.
class QueueSetAside {
 public:
  explicit QueueSetAside(Keyboard& keyboard) : keyboard_(keyboard) {
    while (auto key = keyboard_.take()) kept_.push_back(*key);
  }
  ~QueueSetAside() {
    if (kept_.empty()) return;
    while (auto key = keyboard_.take()) kept_.push_back(*key);
    // Put back through press(), which counts them once more (the wait has
    // already compared its count); with the command flag up, F1-F3 among
    // them stay ordinary keys instead of being trapped.
    const bool command_running = keyboard_.command_running();
    keyboard_.set_command_running(true);
    for (const Key& key : kept_) keyboard_.press(key);
    keyboard_.set_command_running(command_running);
  }
  QueueSetAside(const QueueSetAside&) = delete;
  QueueSetAside& operator=(const QueueSetAside&) = delete;

 private:
  Keyboard& keyboard_;
  std::vector<Key> kept_;
};

}  // namespace

void Runtime::check_hot_key_number(int n, const char* operation) const {
  if (n < 1 || n > Keyboard::kHotKeys) {
    fail(failure_text::kIllegalCall, std::string(operation) + " " + std::to_string(n));
  }
}

void Runtime::step() {
  machine_.host.hold_while_unseen();
  if (failure_running_) return;
  Keyboard& keyboard = machine_.keyboard;
  for (int n = 1; n <= Keyboard::kHotKeys; ++n) {
    if (keyboard.hot_key_state(n) != HotKeyState::enabled || !keyboard.remembered(n)) continue;
    keyboard.forget(n);
    // The key counts as suspended while its handler runs: a press of it
    // meanwhile is remembered, not delivered.
    keyboard.set_hot_key_state(n, HotKeyState::suspended);
    throw HotKeyHandover{n};
  }
}

std::string Runtime::poll_key() {
  step();
  Keyboard& keyboard = machine_.keyboard;
  if (!keyboard.has_key()) machine_.wait(now_us() + kPollWait_us, WaitReason::key);
  const std::optional<Key> key = keyboard.take();
  if (!key) return "";
  if (key->ch != 0) return std::string(1, static_cast<char>(key->ch));
  return std::string{'\0', static_cast<char>(key->scan)};
}

void Runtime::wait_key() {
  step();
  AnyKeyWait any_key(machine_.host);
  while (!wait_for_new_press(Host::kForever, WaitReason::key)) {
  }
}

bool Runtime::wait_for_new_press(std::int64_t deadline_us, WaitReason reason) {
  QueueSetAside set_aside(machine_.keyboard);
  const std::uint64_t before = machine_.keyboard.presses();
  machine_.wait(deadline_us, reason);
  return machine_.keyboard.presses() != before;
}

void Runtime::sleep_until(std::int64_t deadline_us) {
  while (now_us() < deadline_us) wait_for_new_press(deadline_us, WaitReason::pause);
}

bool Runtime::sleep_until_or_key(std::int64_t deadline_us) {
  while (now_us() < deadline_us) {
    if (wait_for_new_press(deadline_us, WaitReason::pause)) return true;
  }
  return false;
}

std::int64_t Runtime::now_us() { return machine_.host.now_us(); }

void Runtime::trap_hot_key(int n, std::function<void()> handler) {
  step();
  check_hot_key_number(n, "trap_hot_key");
  hot_key_handlers_[n - 1] = std::move(handler);
  machine_.keyboard.set_hot_key_state(n, HotKeyState::off);
}

void Runtime::enable_hot_key(int n) {
  step();
  check_hot_key_number(n, "enable_hot_key");
  machine_.keyboard.set_hot_key_state(n, HotKeyState::enabled);
}

void Runtime::suspend_hot_key(int n) {
  step();
  check_hot_key_number(n, "suspend_hot_key");
  machine_.keyboard.set_hot_key_state(n, HotKeyState::suspended);
}

const std::function<void()>& Runtime::hot_key_handler(int n) const {
  check_hot_key_number(n, "hot_key_handler");
  return hot_key_handlers_[n - 1];
}

}  // namespace lumo
