// The two terminal hosts on a pseudo-terminal: the test plays the terminal
// (answers the start-up questions, sends keys, reads what is drawn); the host
// runs in a child process whose stdin and stdout are the pty.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "platform/display.h"
#include "platform/host_shared/exit_guard.h"
#include "platform/keyboard.h"
#include "platform/terminal/line_host.h"
#include "platform/terminal/terminal_host.h"

namespace lumo {
namespace {

constexpr int kNoAnswerTimeoutMs = 3000;  // a hang guard only, never a measurement

class PtyHostTest : public testing::Test {
 protected:
  void TearDown() override {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (report_ >= 0) ::close(report_);
  }

  // Runs body in a child on the pty's slave side; the child writes what it
  // found to its report pipe (fd 3 there) and exits.
  void start(const std::function<void(int report_fd)>& body) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    set_size(80, 25);
    const std::string slave = ::ptsname(master_);
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    child_ = ::fork();
    if (child_ == 0) {
      ::setsid();
      const int tty = ::open(slave.c_str(), O_RDWR);
      ::dup2(tty, STDIN_FILENO);
      ::dup2(tty, STDOUT_FILENO);
      ::close(pipe_fds[0]);
      body(pipe_fds[1]);
      ::_exit(0);
    }
    ::close(pipe_fds[1]);
    report_ = pipe_fds[0];
  }

  void set_size(int cols, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }

  void send(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads the terminal output until it holds text; everything read is kept
  // in output_. False after the hang guard.
  bool read_until(const std::string& text) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(kNoAnswerTimeoutMs);
    while (output_.find(text, consumed_) == std::string::npos) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      pollfd input{master_, POLLIN, 0};
      if (::poll(&input, 1, 50) <= 0) continue;
      char buffer[8192];
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) return false;
      output_.append(buffer, static_cast<std::size_t>(got));
    }
    consumed_ = output_.find(text, consumed_) + text.size();
    return true;
  }

  // The child's report, once it has ended.
  std::string report() {
    std::string out;
    char buffer[1024];
    ssize_t got = 0;
    while ((got = ::read(report_, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(got));
    return out;
  }

  // While the child runs, read the output in the background of waitpid.
  int wait_child() {
    int status = 0;
    for (;;) {
      if (::waitpid(child_, &status, WNOHANG) == child_) break;
      read_until("\x01never");
    }
    child_ = -1;
    return status;
  }

  termios slave_modes() const {
    termios modes{};
    ::tcgetattr(master_, &modes);  // Linux: the slave side's settings
    return modes;
  }

  static void say(int fd, const std::string& text) {
    [[maybe_unused]] const ssize_t ignored = ::write(fd, text.data(), text.size());
  }

  int master_ = -1;
  int report_ = -1;
  pid_t child_ = -1;
  std::string output_;
  std::size_t consumed_ = 0;
};

TEST_F(PtyHostTest, KittyTerminalGetsFlagsPushedForAnAnyKeyWait) {
  start([](int report) {
    TerminalHost host;
    Display display;
    Keyboard keyboard;
    host.enter("");
    host.attach(display, keyboard);
    say(report, host.kitty_protocol() ? "kitty " : "legacy ");
    host.begin_any_key_wait();
    host.wait(Host::kForever, WaitReason::key);
    say(report, "presses " + std::to_string(keyboard.presses()) + " queued " + std::to_string(keyboard.size()) + " ");
    host.end_any_key_wait();
    host.begin_any_key_wait();  // left pushed: leave() pops
    host.leave(nullptr);
  });
  ASSERT_TRUE(read_until("\x1b[?u")) << "asks the questions";
  ASSERT_TRUE(read_until("\x1b[c")) << "the device attributes last";
  send("\x1b[?1u\x1b[?62;22c");
  ASSERT_TRUE(read_until(exit_guard::kKittyDisambiguate)) << "keys with their modifiers for the whole session";
  ASSERT_TRUE(read_until("\x1b[>9u"));
  EXPECT_FALSE(slave_modes().c_lflag & ICANON) << "raw mode";
  send("\x1b[57441u");  // the left Shift alone
  ASSERT_TRUE(read_until("\x1b[<u"));
  ASSERT_TRUE(read_until("\x1b[>9u"));
  ASSERT_TRUE(read_until(std::string(exit_guard::kKittyPop) + exit_guard::kKittyPop + exit_guard::kLeaveSequence))
      << "both pushes popped before leaving";
  wait_child();
  EXPECT_EQ(report(), "kitty presses 1 queued 0 ");
  EXPECT_TRUE(slave_modes().c_lflag & ICANON) << "termios restored";
  EXPECT_TRUE(slave_modes().c_lflag & ECHO);
}

// A stop gives the terminal back with both kitty pushes popped; taking it
// again pushes them again, the session's first. (The child leads a session
// of its own, an orphaned group, where the stop is discarded: the guard takes
// the terminal back at once.)
TEST_F(PtyHostTest, AStopPopsTheKittyFlagsAndTakingTheTerminalBackPushesThem) {
  start([](int) {
    TerminalHost host;
    Display display;
    Keyboard keyboard;
    host.enter("");
    host.attach(display, keyboard);
    host.begin_any_key_wait();
    host.wait(Host::kForever, WaitReason::key);
    host.end_any_key_wait();
    host.leave(nullptr);
  });
  ASSERT_TRUE(read_until("\x1b[c"));
  send("\x1b[?1u\x1b[?62;22c");
  ASSERT_TRUE(read_until("\x1b[>9u"));
  ASSERT_EQ(::kill(child_, SIGTSTP), 0);
  ASSERT_TRUE(read_until(std::string(exit_guard::kKittyPop) + exit_guard::kKittyPop + exit_guard::kLeaveSequence));
  ASSERT_TRUE(
      read_until(std::string(exit_guard::kEnterSequence) + exit_guard::kKittyDisambiguate + exit_guard::kKittyPush));
  send("x");
  ASSERT_TRUE(read_until(std::string(exit_guard::kKittyPop) + exit_guard::kKittyPop + exit_guard::kLeaveSequence));
  wait_child();
}

TEST_F(PtyHostTest, LegacyTerminalGetsNoFlagsAndKeysArrive) {
  start([](int report) {
    TerminalHost host;
    Display display;
    Keyboard keyboard;
    host.enter("");
    host.attach(display, keyboard);
    say(report, host.kitty_protocol() ? "kitty " : "legacy ");
    host.begin_any_key_wait();
    host.end_any_key_wait();
    for (int round = 0; round < 2; ++round) {
      host.wait(Host::kForever, WaitReason::key);
      while (auto key = keyboard.take()) say(report, std::to_string(key->ch) + ":" + std::to_string(key->scan) + " ");
    }
    try {
      host.wait(Host::kForever, WaitReason::key);
    } catch (const Interrupted& interrupted) {
      say(report, "interrupted " + std::to_string(interrupted.signal));
    }
    host.leave(nullptr);
  });
  ASSERT_TRUE(read_until("\x1b[c"));
  send("\x1b[?62;22c");
  ASSERT_TRUE(read_until("\x1b[?2026l")) << "the first frame";
  send("\x1bOP\x1b[A");  // F1 and Up in one read
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  send("\x1b");  // Escape alone: taken after its timeout
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  send("\x03");  // Ctrl-C
  wait_child();
  EXPECT_EQ(report(), "legacy 0:59 0:72 27:1 interrupted 0");
  EXPECT_EQ(output_.find("\x1b[>9u"), std::string::npos) << "no kitty flags for a legacy terminal";
  EXPECT_EQ(output_.find(exit_guard::kKittyDisambiguate), std::string::npos);
  EXPECT_TRUE(slave_modes().c_lflag & ICANON);
}

// A terminal that answers for pixels gets the picture in its protocol, and
// at the end the pictures go before the terminal is restored and the last
// screen is written as text.
TEST_F(PtyHostTest, APixelTerminalGetsThePictureAndTextAtTheEnd) {
  struct Case {
    const char* answers;
    const char* picture;  // what starts the first image
    const char* removal;  // what takes the pictures away at the end
  } const kCases[] = {
      {"\x1b[6;16;9t\x1b[?63;1;4c", "\x1bP0;1;0q", ""},
      {"\x1b_Gi=31;OK\x1b\\\x1b[6;18;9t\x1b[?62;c", "\x1b_Ga=T,", exit_guard::kKittyDeleteImages},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.picture + 1);
    TearDown();
    master_ = report_ = -1;
    output_.clear();
    consumed_ = 0;
    start([](int report) {
      TerminalHost host;
      Display display;
      Keyboard keyboard;
      host.enter("");
      host.attach(display, keyboard);
      say(report, std::string(pixel_mode_name(host.pixel_mode())));
      display.put(1, 1, 'Q', 0x1F);
      host.wait(Host::kForever, WaitReason::key);
      host.leave(&display);
    });
    ASSERT_TRUE(read_until("\x1b[c"));
    send(c.answers);
    ASSERT_TRUE(read_until(c.picture));
    send("x");
    ASSERT_TRUE(read_until(std::string(c.removal) + exit_guard::kLeaveSequence));
    const std::size_t left_at = consumed_;
    ASSERT_TRUE(read_until("Q")) << "the last screen as text";
    wait_child();
    EXPECT_EQ(report(), c.picture[1] == 'P' ? "sixel" : "kitty");
    EXPECT_EQ(output_.rfind("\x1b[38;", left_at), std::string::npos) << "no coloured text cells before the end";
  }
}

// Through a pause of several phase edges the program sends nothing for
// what the terminal blinks itself: kitty runs the cursor and the blinking
// cells as animations; in sixel the terminal's own cursor, a blinking
// underline, stands in for the VGA's (undone at the end), and blinking
// cells get their changed cells at the edges. While the terminal reports
// the focus elsewhere the cursor stands lit and wakes nothing; blinking
// cells go on blinking.
TEST_F(PtyHostTest, PhaseEdgesTheTerminalBlinksSendNothing) {
  constexpr char kKitty[] = "\x1b_Gi=31;OK\x1b\\\x1b_Gi=32,r=2;OK\x1b\\\x1b[6;18;9t\x1b[?62;c";
  constexpr char kKittyStill[] = "\x1b_Gi=31;OK\x1b\\\x1b[6;18;9t\x1b[?62;c";  // no animations
  constexpr char kSixel[] = "\x1b[6;16;9t\x1b[?63;1;4c";
  struct Case {
    const char* what;
    const char* answers;
    const char* focus_reports;  // sent before the key that ends the key wait
    bool blinking_cell;
    bool pictures_in_the_pause;
  } const kCases[] = {
      {"kitty: the cursor", kKitty, "", false, false},
      {"kitty: a blinking cell", kKitty, "", true, false},
      {"kitty unfocused: the cursor stands", kKitty, "\x1b[O", false, false},
      {"kitty, the focus back", kKitty, "\x1b[O\x1b[I", false, false},
      {"kitty without animations: the cursor", kKittyStill, "", false, true},
      {"kitty without animations, unfocused", kKittyStill, "\x1b[O", false, false},
      {"sixel: the cursor", kSixel, "", false, false},
      {"sixel unfocused: the cursor stands", kSixel, "\x1b[O", false, false},
      {"sixel, the focus back", kSixel, "\x1b[O\x1b[I", false, false},
      {"sixel: a blinking cell blinks", kSixel, "", true, true},
      {"sixel unfocused: a blinking cell blinks", kSixel, "\x1b[O", true, true},
  };
  constexpr char kPauseBegins[] = "<pause>", kPauseEnds[] = "</pause>";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TearDown();
    master_ = report_ = -1;
    output_.clear();
    consumed_ = 0;
    const bool blinking_cell = c.blinking_cell;
    start([&kPauseBegins, &kPauseEnds, blinking_cell](int report) {
      TerminalHost host;
      Display display;
      Keyboard keyboard;
      host.enter("");
      host.attach(display, keyboard);
      display.put(1, 1, 'Q', 0x1F);
      if (blinking_cell) display.put(3, 3, 'B', 0x9F);
      display.set_hardware_cursor(1, 1);
      host.wait(Host::kForever, WaitReason::key);
      keyboard.take();
      say(report, host.attention().focused ? "focused" : "unfocused");
      host.present();  // the focus's change shown now, before the pause
      say(STDOUT_FILENO, kPauseBegins);
      host.wait(host.now_us() + 700'000, WaitReason::pause);  // six cursor edges, three of the cells
      say(STDOUT_FILENO, kPauseEnds);
      host.leave(nullptr);
    });
    const std::string picture = c.answers == kSixel ? "\x1bP0;1;0q" : "\x1b_Ga=T,";
    ASSERT_TRUE(read_until("\x1b[c"));
    send(c.answers);
    ASSERT_TRUE(read_until(picture)) << "the picture";
    send(std::string(c.focus_reports) + "x");
    ASSERT_TRUE(read_until(kPauseBegins));
    const std::size_t pause_from = consumed_;
    ASSERT_TRUE(read_until(kPauseEnds));
    const std::string pause = output_.substr(pause_from, consumed_ - pause_from);
    int pictures = 0;
    for (std::size_t at = pause.find(picture); at != std::string::npos; at = pause.find(picture, at + 1)) ++pictures;
    wait_child();
    EXPECT_EQ(report(), std::string(c.focus_reports).ends_with("\x1b[O") ? "unfocused" : "focused");
    if (c.pictures_in_the_pause) {
      EXPECT_GE(pictures, 2);
    } else {
      EXPECT_EQ(pause.size(), std::strlen(kPauseEnds)) << "nothing but the pause's end";
    }
    if (c.answers == kSixel) {
      EXPECT_NE(output_.find("\x1b[3 q"), std::string::npos) << "the terminal's cursor a blinking underline";
      EXPECT_NE(output_.find(exit_guard::kCursorRestore, consumed_), std::string::npos) << "and its own again";
    }
  }
}

TEST_F(PtyHostTest, ResizingBelowTheScreenSaysSoThenRedraws) {
  start([](int report) {
    TerminalHost host;
    Display display;
    Keyboard keyboard;
    host.enter("");
    host.attach(display, keyboard);
    display.put(1, 1, 'Q', 0x1F);
    host.wait(Host::kForever, WaitReason::key);
    host.leave(&display);
  });
  ASSERT_TRUE(read_until("\x1b[c"));
  send("\x1b[?62;22c");
  ASSERT_TRUE(read_until("Q"));
  set_size(60, 20);  // the kernel sends SIGWINCH
  ASSERT_TRUE(read_until("the magazine needs an 80x25 terminal, this one is 60x20"));
  set_size(100, 30);
  ASSERT_TRUE(read_until("\x1b[2J")) << "a full redraw";
  ASSERT_TRUE(read_until("\x1b[3;11H")) << "centred: row 1 at 3, column 1 at 11";
  ASSERT_TRUE(read_until("Q"));
  send("x");
  ASSERT_TRUE(read_until("\x1b[?1049l"));
  // the final picture goes to the normal screen, a newline at its end
  ASSERT_TRUE(read_until("Q"));
  wait_child();
  const std::string after = output_.substr(output_.rfind("\x1b[?1049l"));
  EXPECT_NE(after.find("\x1b[38;5;231;48;5;19mQ"), std::string::npos);
  EXPECT_EQ(after.substr(after.size() - 6), "\x1b[0m\r\n");
}

TEST_F(PtyHostTest, LineHostReadsOneKeyAndRestoresTheTerminal) {
  start([](int report) {
    LineHost host;
    Display display;
    Keyboard keyboard;
    host.attach(display, keyboard);
    for (char ch : std::string("Taste")) {
      display.put(1, display.cursor_col(), static_cast<std::uint8_t>(ch), 0x07);
      display.set_hardware_cursor(1, display.cursor_col() + 1);
    }
    host.wait(Host::kForever, WaitReason::key);
    say(report, "queued " + std::to_string(keyboard.size()));
    host.finish();
  });
  ASSERT_TRUE(read_until("Taste")) << "the prompt shows before the key wait";
  EXPECT_FALSE(slave_modes().c_lflag & ICANON) << "non-canonical for the key";
  send("y");
  wait_child();
  EXPECT_EQ(report(), "queued 1");
  EXPECT_TRUE(slave_modes().c_lflag & ICANON);
  EXPECT_TRUE(slave_modes().c_lflag & ECHO);
}

}  // namespace
}  // namespace lumo
