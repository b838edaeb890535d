#pragma once
// A host for textedition: no screen of its own. Each display row is written
// as a plain UTF-8 line (ending after the last column written or the last
// non-blank, so a line keeps the blanks a program wrote) once the cursor has left
// it, so output to a pipe or a file is plain text. A key wait reads one key
// from a terminal stdin (its modes put back on every way out, see
// exit_guard.h); without a terminal, or at its end, a wait for a key
// returns at once with Enter queued, and a key poll sleeps until its
// deadline. Rows reach stdout at present(), wait() and finish(): call
// finish() before the program ends.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/terminal/terminal_input.h"

namespace lumo {

class LineHost : public Host {
 public:
  explicit LineHost(int out_fd = 1, int in_fd = 0);
  LineHost(const LineHost&) = delete;
  LineHost& operator=(const LineHost&) = delete;

  // The interrupt signals end the program at once, after the clean-up
  // (exit_guard::install_without_terminal()).
  std::optional<std::string> enter(const char* title) override;
  // Writes what is left (finish()); the screen is the lines already written.
  void leave(const Display* final_screen = nullptr) override;

  void attach(Display& display, Keyboard& keyboard) override;
  // Writes the rows above the cursor row that are not written yet.
  void present() override;
  // Writes the finished rows, then sleeps to due_us.
  void frame(std::int64_t due_us) override;
  void wait(std::int64_t deadline_us, WaitReason reason) override;
  std::int64_t now_us() override;
  double clock_seconds() override;
  void beep() override {}
  // Writes what is left: the rows up to the cursor row, and the cursor row
  // itself when it holds text.
  void finish();

 private:
  std::string row_line(int row) const;
  // Rows written earlier that have since scrolled up.
  void follow_scrolling();
  void write_line(const std::string& line);
  void write_partial_cursor_row();
  bool read_one_key(std::int64_t deadline_us);
  void write_all(const std::string& bytes) const;

  int out_fd_ = 1;
  int in_fd_ = 0;
  TerminalInput input_;  // read only in a key wait, with the terminal's modes set for it
  Display* display_ = nullptr;
  Keyboard* keyboard_ = nullptr;
  std::vector<std::string> written_;  // rows 1.. as written
  std::string partial_;               // the start of the next row, written before a key wait
  bool input_ended_ = false;
};

}  // namespace lumo
