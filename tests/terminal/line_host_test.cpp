/*
 * Drives a LineHost through a pipe, with /dev/null as its input, and compares the bytes it writes
 * with the text put on the screen. Each test changes the shared display through print() or direct
 * cell writes, lets the host act through present(), wait() or finish(), then drains the pipe with
 * output(). Because draining removes what was read, each later check sees only the bytes written
 * since the one before.
 */
#include "platform/terminal/line_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/keyboard.h"

namespace lumo {
namespace {

// The host writes into a pipe; stdin is /dev/null (no terminal).
class LineHostTest : public testing::Test {
 protected:
  void SetUp() override {
    // The write end stays open during a test, so a blocking read of the emptied pipe would hang;
    // with O_NONBLOCK it fails and ends the loop in output().
    ASSERT_EQ(::pipe2(pipe_, O_NONBLOCK), 0);
    null_fd_ = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(null_fd_, 0);
    host_ = std::make_unique<LineHost>(pipe_[1], null_fd_);
    host_->attach(display_, keyboard_);
  }
  void TearDown() override {
    // The host goes first, while its descriptors are still open and the display and keyboard
    // attached to it still exist.
    host_.reset();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
    ::close(null_fd_);
  }

  // What the runtime does for print_text: cells, then the cursor behind them.
  void print(const std::string& utf8, bool line_end) {
    int row = display_.cursor_row();
    int col = display_.cursor_col();
    for (char ch : utf8_to_cp437(utf8)) display_.put(row, col++, static_cast<std::uint8_t>(ch), 0x07);
    if (line_end) {
      // Rows count from 1, and line ends scroll only rows 1 to 24: a line ended on row 24 moves up
      // to row 23 and the cursor stays on row 24, at column 1.
      if (row == 24) {
        display_.scroll_up(1, 24, 0x07);
      } else {
        ++row;
      }
      col = 1;
    }
    display_.set_hardware_cursor(row, col);
  }

  std::string output() {
    std::string out;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(pipe_[0], buffer, sizeof buffer)) > 0) out.append(buffer, got);
    return out;
  }

  int pipe_[2] = {-1, -1};
  int null_fd_ = -1;
  Display display_;
  Keyboard keyboard_;
  std::unique_ptr<LineHost> host_;
};

TEST_F(LineHostTest, RowsAreWrittenOnceCompletedAsPlainLines) {
  print("Create ASCII MAG ", false);
  host_->present();
  EXPECT_EQ(output(), "") << "the row is not complete yet";
  print("", true);
  print("Please Wait DECRUNCING . . .", true);
  host_->present();
  EXPECT_EQ(output(), "Create ASCII MAG \nPlease Wait DECRUNCING . . .\n") << "a blank written stays";
  host_->present();
  EXPECT_EQ(output(), "") << "nothing twice";
  print("╔═╗ drücken", true);
  print("File : lumo01.asc was created ", false);
  host_->finish();
  EXPECT_EQ(output(), "╔═╗ drücken\nFile : lumo01.asc was created \n");
}

TEST_F(LineHostTest, FollowsTheScreenWhenItScrolls) {
  // Odd lines end in written blanks, which scroll up with their rows.
  std::string expected;
  for (int line = 1; line <= 40; ++line) {
    const std::string text = "line " + std::to_string(line) + (line % 2 == 1 ? "  " : "");
    print(text, true);
    expected += text + "\n";
    if (line % 3 == 0) host_->present();
  }
  host_->finish();
  EXPECT_EQ(output(), expected);
}

TEST_F(LineHostTest, BlanksNeverWrittenOrClearedSinceAreLeftOut) {
  print("kept  ", false);
  // "kept  " fills six cells and "short" only five, so a sixth cell still counted as written would
  // add a trailing blank.
  display_.clear_rows(1, 1, 0x07);
  display_.set_hardware_cursor(1, 1);
  print("short", true);
  // Column 2 is never written, yet it must come out as a blank to keep y in column 3.
  display_.put(2, 1, 'x', 0x07);
  display_.put(2, 3, 'y', 0x07);
  display_.set_hardware_cursor(3, 1);
  host_->finish();
  EXPECT_EQ(output(), "short\nx y\n");
}

TEST_F(LineHostTest, KeyWaitWithoutTerminalReturnsAtOnceAsAPress) {
  print("Datei nicht gefunden", true);
  print("Beliebige Taste zum Fortsetzen drücken", false);
  host_->wait(Host::kForever, WaitReason::key);
  EXPECT_EQ(keyboard_.take(), keys::kEnter) << "queued, so a loop on has_key() ends";
  // a key poll with a deadline finds nothing, after sleeping until then
  const std::int64_t start = host_->now_us();
  host_->wait(start + 20'000, WaitReason::key);
  EXPECT_FALSE(keyboard_.has_key());
  EXPECT_GE(host_->now_us(), start + 20'000);
  EXPECT_EQ(output(), "Datei nicht gefunden\nBeliebige Taste zum Fortsetzen drücken")
      << "the prompt shows before the wait";
  print("", true);
  host_->finish();
  EXPECT_EQ(output(), "\n") << "the prompt's row is completed, not repeated";
}

TEST_F(LineHostTest, PauseSleepsUntilItsDeadline) {
  const std::int64_t start = host_->now_us();
  host_->wait(start + 20'000, WaitReason::pause);
  EXPECT_GE(host_->now_us(), start + 20'000);
  EXPECT_EQ(keyboard_.presses(), 0u);
}

}  // namespace
}  // namespace lumo
