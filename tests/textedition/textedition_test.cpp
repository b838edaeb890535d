// textedition in a scratch copy of the magazine directory.
#include "textedition/textedition.h"

#include <gtest/gtest.h>

#include "platform/headless_host.h"
#include "platform/machine.h"
#include "services/runtime.h"
#include "tests/viewer/viewer_run.h"

namespace lumo::test {
namespace {

const std::vector<std::string> kLines = {"Create ASCII MAG ", "Please Wait DECRUNCING . . .",
                                         "Calculating . . . ", "File : lumo01.asc was created "};

class TextEdition : public ::testing::Test {
 protected:
  // Runs the program; the screen's non-blank rows, trailing blanks kept
  // up to the text's own.
  int run_program() {
    try {
      run_textedition(run.rt);
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    }
    return -1;
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (int r = 1; r <= 25; ++r) {
      std::string text = run.row(r);
      if (text.find_first_not_of(' ') == std::string::npos) continue;
      for (const auto& expected : kLines) {
        if (text.rfind(expected, 0) == 0 &&
            text.find_first_not_of(' ', expected.size()) == std::string::npos) {
          text = expected;
        }
      }
      out.push_back(text);
    }
    return out;
  }
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(run.dir.path()))
      out.insert(entry.path().filename().string());
    return out;
  }

  ViewerRun run;
};

TEST_F(TextEdition, ANormalRunPrintsFourLinesAndLeavesOnlyTheEdition) {
  LUMO_NEED_MAGAZINE();
  std::set<std::string> expected = names();
  expected.insert("lumo01.asc");
  EXPECT_EQ(run_program(), 0);
  EXPECT_EQ(lines(), kLines);
  EXPECT_EQ(names(), expected);
  EXPECT_GT(fs::file_size(run.dir.path() / "lumo01.asc"), 0u);
  EXPECT_EQ(run.machine.dos.current_directory(), run.dir.path());
}

TEST_F(TextEdition, AnOlderEditionIsOverwritten) {
  LUMO_NEED_MAGAZINE();
  std::ofstream(run.dir.path() / "lumo01.asc") << "an old edition";
  EXPECT_EQ(run_program(), 0);
  std::ifstream in(run.dir.path() / "lumo01.asc");
  std::string first_line;
  std::getline(in, first_line);
  EXPECT_NE(first_line, "an old edition");
  EXPECT_GT(fs::file_size(run.dir.path() / "lumo01.asc"), 100u);
}

TEST_F(TextEdition, WithoutTheArchiveTheFourLinesComeAllTheSameAndNoEdition) {
  fs::remove(run.dir.path() / "data.dat");
  EXPECT_EQ(run_program(), 0);
  const auto shown = lines();
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.front(), kLines[0]);
  EXPECT_EQ(shown.back(), kLines[3]);
  // Between them only the interpreter's complaints.
  EXPECT_NE(std::find(shown.begin(), shown.end(), kLines[1]), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), kLines[2]), shown.end());
  EXPECT_FALSE(fs::exists(run.dir.path() / "lumo01.asc"));
  EXPECT_FALSE(fs::exists(run.dir.path() / "data"));
}

TEST_F(TextEdition, AReadersDataDirectoryIsLeftExactlyAsItWas) {
  fs::create_directories(run.dir.path() / "Data" / "notes");
  std::ofstream(run.dir.path() / "Data" / "notes" / "todo.txt") << "water the plants";
  std::ofstream(run.dir.path() / "Data" / "lumo01.asc") << "my own";
  const auto before = snapshot(run.dir.path());
  EXPECT_EQ(run_program(), 1);
  EXPECT_EQ(snapshot(run.dir.path()), before);
  EXPECT_TRUE(run.commands().empty());
}

}  // namespace
}  // namespace lumo::test
