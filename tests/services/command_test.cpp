// run_command: the length and interpreter checks, the command log, keys
// going to the running command, and the cursor taken over afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/harness/session.h"
#include "tests/services/failure_helpers.h"

namespace lumo {
namespace {

using test::failure_of;

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

TEST(RunCommand, LengthAndInterpreterChecks) {
  struct Case {
    const char* what;
    std::string line;
    const char* comspec;  // nullptr: not set
    bool fails;
  };
  const Case kCases[] = {
      {"124 characters", std::string(124, ' '), nullptr, false},
      {"125 characters", std::string(125, ' '), nullptr, true},
      {"COMSPEC names the interpreter", "rem", "C:\\COMMAND.COM", false},
      {"COMSPEC in another directory, any case", "rem", "d:\\dos\\command.com", false},
      {"COMSPEC names no interpreter we can start", "rem", "C:\\4DOS\\4DOS.COM", true},
  };
  for (const Case& c : kCases) {
    test::Session s;
    if (c.comspec != nullptr) s.machine.dos.environment()["COMSPEC"] = c.comspec;
    const std::optional<std::string> failure = failure_of([&] { s.runtime.run_command(c.line); });
    EXPECT_EQ(failure, c.fails ? std::optional<std::string>(failure_text::kIllegalCall)
                               : std::nullopt)
        << c.what;
    // A line that is refused is never handed over.
    EXPECT_EQ(s.commands().size(), c.fails ? 0u : 1u) << c.what;
  }
}

TEST(RunCommand, LogKeepsLinesAsWritten) {
  test::Session s;
  const std::vector<std::string> kLines = {" mode co80", "md data", "cd data", "dk data >nul:",
                                           "ansi.com /U "};
  for (const std::string& line : kLines) s.runtime.run_command(line);
  EXPECT_EQ(s.commands(), kLines);
}

TEST(RunCommand, CdThroughTheInterpreterMovesTheProgram) {
  test::Session s;
  s.write_file("data/list.dat", "inside\r\n");
  s.runtime.run_command("cd data");
  s.runtime.open_input("list.dat", 1);
  EXPECT_EQ(s.runtime.read_item(1), "inside");
}

TEST(RunCommand, CursorIsWhereTheCommandLeftIt) {
  test::Session s;
  Runtime& rt = s.runtime;
  s.write_file("abc.txt", "abc");
  rt.set_cursor(5, 10);
  rt.run_command("type abc.txt");
  EXPECT_EQ(s.display().row_text(5, 10, 12), "abc");
  EXPECT_EQ(rt.cursor_row(), 5);
  EXPECT_EQ(rt.cursor_column(), 13);
  rt.run_command("mode co80");
  EXPECT_EQ(rt.cursor_row(), 1);
  EXPECT_EQ(rt.cursor_column(), 1);
}

TEST(RunCommand, CursorBelowTheWindowGoesToItsBottomRowWithoutScrolling) {
  test::Session s;
  Runtime& rt = s.runtime;
  s.write_file("long.txt", numbered_lines(30));
  rt.set_text_window(7, 17);
  rt.run_command("type long.txt");
  // The teletype scrolled the whole screen and ended on row 25.
  ASSERT_EQ(s.display().row_text(24, 1, 7), "line 30");
  const std::string row17 = s.display().row_text(17);
  EXPECT_EQ(rt.cursor_row(), 17);
  EXPECT_EQ(rt.cursor_column(), 1);
  EXPECT_EQ(s.display().cursor_row(), 17);
  EXPECT_EQ(s.display().row_text(17), row17);
  rt.print_text("x");
  EXPECT_EQ(s.display().at(17, 1).ch, 'x');
  EXPECT_EQ(s.display().row_text(17, 1, 7), "xine 23");
}

// A host whose beep is the moment a key arrives: `type` of a file with BEL
// in it beeps while the command runs.
class KeyOnBeepHost : public HeadlessHost {
 public:
  void beep() override {
    HeadlessHost::beep();
    if (keyboard() != nullptr) keyboard()->press(key);
  }
  Key key = keys::function(1);
};

TEST(RunCommand, KeysGoToTheRunningCommand) {
  test::TempDir dir;
  KeyOnBeepHost host;
  Machine machine(host, dir.path());
  Runtime rt(machine);
  {
    std::ofstream(dir.path() / "bel.txt", std::ios::binary) << "\a";
  }
  rt.trap_hot_key(1, [] {});
  rt.enable_hot_key(1);
  rt.run_command("type bel.txt");
  ASSERT_EQ(host.beeps(), 1);
  EXPECT_FALSE(machine.keyboard.remembered(1));
  EXPECT_FALSE(machine.keyboard.command_running());
  EXPECT_EQ(rt.poll_key(), std::string("\0;", 2));  // the program left it: an ordinary key
  machine.keyboard.press(keys::function(1));  // after the command: the trap again
  EXPECT_TRUE(machine.keyboard.remembered(1));
}

}  // namespace
}  // namespace lumo
