// The window's key events as PC keys, on a window of a virtual X server:
// SDL events go in, BIOS keys (or nothing, or an interrupt) come out.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/window/window_host.h"
#include "tests/e2e_window/window_fixture.h"
#include "tests/harness/session.h"
#include "tests/harness/shell.h"

namespace lumo::test {
namespace {

// Builds SDL events by hand, puts them on SDL's queue and lets the host's wait take them; the
// outcome is then read from the machine's keyboard, or caught as an Interrupted. A key event made
// here brings no text event with it, as a real key press could, so the tests send the two kinds
// separately. Key events carry their own modifiers; text events have no field for them.
SDL_Event key_down(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event text(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
  return event;
}

class WindowKeys : public WindowOnVirtualDisplay {
 protected:
  // Hands the events to the window and lets the host take them.
  void send(const std::vector<SDL_Event>& events) {
    // The loop copies each event because SDL_PushEvent wants a pointer to a non-const one.
    for (SDL_Event event : events) SDL_PushEvent(&event);
    // Pushing only queues the events. They are handled inside this wait, so an Interrupted comes
    // out of send() here.
    host_.wait(host_.now_us() + 20'000, WaitReason::key);
  }
  // Takes keys until none is left, so a second call returns only what has arrived since.
  std::vector<Key> queued() {
    std::vector<Key> keys;
    while (const auto key = machine_->keyboard.take()) keys.push_back(*key);
    return keys;
  }
};

TEST_F(WindowKeys, EveryKeyTheProgramsRead) {
  struct Case {
    SDL_Event event;
    std::vector<Key> keys;
  };
  const Case kCases[] = {
      {key_down(SDLK_UP), {keys::kUp}},
      {key_down(SDLK_DOWN), {keys::kDown}},
      {key_down(SDLK_LEFT), {keys::kLeft}},
      {key_down(SDLK_RIGHT), {keys::kRight}},
      {key_down(SDLK_RETURN), {keys::kEnter}},
      {key_down(SDLK_KP_ENTER), {keys::kEnter}},
      {key_down(SDLK_ESCAPE), {keys::kEscape}},
      {key_down(SDLK_BACKSPACE), {Key{8, scan::kBackspace}}},
      {key_down(SDLK_TAB), {Key{9, scan::kTab}}},
      {key_down(SDLK_F1), {keys::function(1)}},
      {key_down(SDLK_F3), {keys::function(3)}},
      {key_down(SDLK_F12), {keys::function(12)}},
      {key_down(SDLK_PAGEDOWN), {Key{0, scan::kPageDown}}},
      {key_down(SDLK_SPACE), {}},  // characters come as text
      {text(" "), {keys::kSpace}},
      {text("a"), {keys::printable('a')}},
      {text("Q"), {keys::printable('Q')}},
      {text("7"), {keys::printable('7')}},
      {text("\xC3\xA9"), {Key{0x82, 0}}},  // é, code page 437's 0x82
      {key_down(SDLK_a, KMOD_LALT), {}},    // square pixels: the window's
  };
  // One event at a time, with the queue emptied after it, so a wrong key cannot spill into the
  // next case.
  for (const Case& c : kCases) {
    send({c.event});
    EXPECT_EQ(queued(), c.keys) << "event type " << c.event.type << " key " << c.event.key.keysym.sym;
  }
}

TEST_F(WindowKeys, ALoneShiftIsAPressThatQueuesNothing) {
  // The count of presses is separate from the key queue and is compared with its value before the
  // event.
  const std::uint64_t before = machine_->keyboard.presses();
  send({key_down(SDLK_LSHIFT)});
  EXPECT_EQ(machine_->keyboard.presses(), before + 1);
  EXPECT_TRUE(queued().empty());
}

TEST_F(WindowKeys, HotKeysAreTrappedAsInATerminal) {
  machine_->keyboard.set_hot_key_state(2, HotKeyState::enabled);
  // Only F2 is enabled as a hot key: it is remembered and stays out of the queue, where F1 alone
  // arrives.
  send({key_down(SDLK_F2), key_down(SDLK_F1)});
  EXPECT_TRUE(machine_->keyboard.remembered(2));
  EXPECT_EQ(queued(), std::vector<Key>{keys::function(1)}) << "F1 is off: it is queued";
}

TEST_F(WindowKeys, AltEnterTogglesFullScreenAndReachesNoProgram) {
  send({key_down(SDLK_RETURN, KMOD_LALT)});
  EXPECT_TRUE(queued().empty());
  EXPECT_TRUE(host_.full_screen());
  // The right Alt key must work like the left one, and this press also ends full screen.
  send({key_down(SDLK_RETURN, KMOD_RALT)});
  EXPECT_FALSE(host_.full_screen());
  // Text typed with Alt held stays with the window too.
  SDL_SetModState(KMOD_LALT);
  send({text("x")});
  // The modifier state belongs to SDL as a whole, not to the event, so Alt would stay held for
  // whatever comes next.
  SDL_SetModState(KMOD_NONE);
  EXPECT_TRUE(queued().empty());
}

TEST_F(WindowKeys, CtrlCInterruptsAndClosingHangsUp) {
  struct Case {
    SDL_Event event;
    int signal;
  };
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  // Ctrl+C is told from closing by its signal of 0; both ways of closing report SIGHUP.
  const Case kCases[] = {{key_down(SDLK_c, KMOD_LCTRL), 0}, {quit, SIGHUP}, {close, SIGHUP}};
  for (const Case& c : kCases) {
    try {
      send({c.event});
      // Reached only if send() returns normally, which means that the event raised no interrupt.
      ADD_FAILURE() << "no interrupt for event type " << c.event.type;
    } catch (const Interrupted& interrupt) {
      EXPECT_EQ(interrupt.signal, c.signal);
    }
  }
}

}  // namespace
}  // namespace lumo::test
