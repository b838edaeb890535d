// The media programs as the magazine starts them: stub files in the current
// directory, command lines through the interpreter, output on the console.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/headless_host.h"
#include "platform/machine.h"
#include "platform/programs/program.h"
#include "tests/harness/temp_dir.h"

namespace lumo {
namespace {

class ProgramsViaDos : public ::testing::Test {
 protected:
  void SetUp() override {
    machine = std::make_unique<Machine>(host, root);
    for (const auto& [file, program] : {std::pair{"bv.exe", "bv"}, {"pv.exe", "pv"},
                                        {"cp.EXE", "cp"}, {"kvx.com", "kvx"}}) {
      write(file, make_stub(program));
    }
  }
  void write(const std::string& name, std::string_view bytes) {
    std::ofstream(root / name, std::ios::binary) << bytes;
  }

  HeadlessHost host;
  test::TempDir temp;
  const std::filesystem::path& root = temp.path();
  std::unique_ptr<Machine> machine;
};

TEST_F(ProgramsViaDos, EveryMediaProgramIsRegistered) {
  for (const char* name : {"bv", "pv", "cp", "kvx"}) {
    const ProgramInfo* info = find_program(name);
    ASSERT_NE(info, nullptr) << name;
    EXPECT_NE(info->entry, nullptr) << name;
  }
}

TEST_F(ProgramsViaDos, BvDrawsAndReturnsWithoutWaiting) {
  std::string sac = "SAC1";
  sac += std::string{'\x02', '\0', '\x02', '\0'};
  sac += std::string{'\x0E', '\x0E', '\x01', '\x01'};  // yellow over blue
  write("RV.SAC", sac);
  int waits = 0;  // a key wait would end the script, a pause would be counted
  host.set_idle_hook([&](WaitReason, std::int64_t) { ++waits; });
  machine->dos.run("bv.exe rv.sac");
  // 2x2 enlarged to 50x50 and centred: columns 16 to 65.
  EXPECT_EQ(machine->display.at(13, 1), (Cell{' ', 0x00}));
  EXPECT_EQ(machine->display.at(12, 40), (Cell{0xDB, 0x0E}));
  EXPECT_EQ(machine->display.at(13, 40), (Cell{0xDF, 0x1E}));
  EXPECT_EQ(machine->display.at(14, 65), (Cell{' ', 0x11}));
  EXPECT_EQ(waits, 0);
}

TEST_F(ProgramsViaDos, PvAndCpGetTheKeysTypedWhileTheyRun) {
  // F1 is a hot key here (suspended, as after a visit of the extraction
  // screen); while a command runs it is an ordinary key for that program.
  machine->keyboard.set_hot_key_state(1, HotKeyState::suspended);
  struct Case {
    const char* line;
    const char* shown;
  };
  const Case kCases[] = {
      {"pv.exe nosuch.gif", "Pictureview: cannot find nosuch.gif."},
      {"cp.EXE nosuch.s3m", "cp.EXE: cannot find nosuch.s3m."},
  };
  for (const Case& c : kCases) {
    machine->display.mode_reset();
    int waits = 0;
    host.set_idle_hook([&](WaitReason reason, std::int64_t) {
      EXPECT_EQ(reason, WaitReason::key) << c.line;
      ++waits;
      machine->keyboard.press(keys::function(1));
    });
    machine->dos.run(c.line);
    EXPECT_EQ(waits, 1) << c.line;
    EXPECT_EQ(machine->display.row_text(1).substr(0, std::string(c.shown).size()), c.shown);
    EXPECT_EQ(machine->display.row_text(2).substr(0, 14), "Press any key.");
    EXPECT_FALSE(machine->keyboard.remembered(1)) << c.line << ": F1 reached the program";
    EXPECT_FALSE(machine->keyboard.has_key()) << c.line << ": the program took it";
  }
}

TEST_F(ProgramsViaDos, KvxSignsOffBelowWhatTheScreenShowsAndEndsByItself) {
  // The closing art: 24 rows, the cursor on row 25 as type leaves it.
  for (int row = 1; row <= 24; ++row)
    for (int col = 1; col <= 80; ++col) machine->display.put(row, col, '#', 0x1E);
  machine->display.set_hardware_cursor(25, 1);
  machine->dos.run("kvx.com");  // no idle hook: a key wait would throw
  EXPECT_GE(host.now_us(), 1'000'000);
  EXPECT_LE(host.now_us(), 2'000'000);
  EXPECT_EQ(machine->display.row_text(1), std::string(80, '#'));
  EXPECT_EQ(machine->display.row_text(20), std::string(80, '#')) << "the art is scrolled, not erased";
  EXPECT_NE(machine->display.row_text(22).find("KaRVoNE of LuMo signs off issue #1"), std::string::npos);
  EXPECT_NE(machine->display.row_text(23).find("greetings"), std::string::npos);
  EXPECT_NE(machine->display.row_text(24).find("issue #2"), std::string::npos);
  const int k_col = 1 + static_cast<int>(machine->display.row_text(22).find('K'));
  EXPECT_EQ(machine->display.at(22, k_col), (Cell{'K', 0x0E})) << "settled in its own colour";
  EXPECT_EQ(machine->display.cursor_row(), 25);
  EXPECT_EQ(machine->display.cursor_col(), 1);
}

}  // namespace
}  // namespace lumo
