// textedition in a scratch copy of the magazine directory.
#include "textedition/textedition.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "platform/headless_host.h"
#include "platform/machine.h"
#include "services/runtime.h"
#include "tests/viewer/viewer_run.h"

namespace lumo::test {
namespace {

// Rows as they stand on the screen, in order. The blank that ends three of them is part of the
// text, so lines() has to keep it for the comparison with the whole vector to hold.
const std::vector<std::string> kLines = {"Create ASCII MAG ", "Please Wait DECRUNCING . . .",
                                         "Calculating . . . ", "File : lumo01.asc was created "};
const std::string kNotCreated = "File : lumo01.asc was not created ";

// Runs the program; its exit code.
int run_program(ViewerRun& run) {
  try {
    run_textedition(run.rt);
  } catch (const ProgramEnd& end) {
    return end.exit_code;
  }
  // Reached only when run_textedition returns without throwing ProgramEnd. No test expects -1, so
  // such a return fails the exit code check.
  return -1;
}

// The screen's non-blank rows, trailing blanks kept up to the text's own.
std::vector<std::string> lines(const ViewerRun& run) {
  std::vector<std::string> out;
  for (int r = 1; r <= 25; ++r) {
    std::string text = run.row(r);
    if (text.find_first_not_of(' ') == std::string::npos) continue;
    // A screen row can't tell the text's own trailing blank from the padding after it. A row that
    // is a known text followed by nothing but blanks is cut back to that text: "Calculating . . .
    // " plus padding becomes its 18 characters again. With anything else behind the text the row
    // stays whole, and the comparison fails.
    for (const std::string& expected : {kLines[0], kLines[1], kLines[2], kLines[3], kNotCreated}) {
      if (text.rfind(expected, 0) == 0 && text.find_first_not_of(' ', expected.size()) == std::string::npos) {
        text = expected;
      }
    }
    out.push_back(text);
  }
  return out;
}

class TextEdition : public ::testing::Test {
 protected:
  // The qualification is needed: inside the class the member's name hides the free function that
  // takes a ViewerRun.
  int run_program() { return test::run_program(run); }
  std::vector<std::string> lines() const { return test::lines(run); }
  // Top level only: a subdirectory counts as one name and its contents are not listed.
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
  // Taken before the run, so that afterwards any leftover, such as the data directory or dk.exe,
  // shows up as an extra name, and a lost file as a missing one.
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
  // The old text is 14 bytes long. The size check also catches an emptied file, whose first line
  // would differ from the old text too.
  EXPECT_GT(fs::file_size(run.dir.path() / "lumo01.asc"), 100u);
}

// No edition came out of the archive: the last line says so instead of
// claiming one, the program ends with exit code 1, and an older edition
// stays as it was.
TEST(TextEditionWithoutAnEdition, NoneIsClaimed) {
  LUMO_NEED_MAGAZINE();
  struct Case {
    const char* archive;
    std::function<void(const fs::path&)> make;
  };
  const Case kCases[] = {
      {"no data.dat", [](const fs::path& dir) { fs::remove(dir / "data.dat"); }},
      {"a data.dat of bytes that are no archive",
       [](const fs::path& dir) { std::ofstream(dir / "data.dat", std::ios::trunc) << std::string(5000, 'Z'); }},
      {"an older edition beside a data.dat that is no archive",
       [](const fs::path& dir) {
         std::ofstream(dir / "data.dat", std::ios::trunc) << std::string(5000, 'Z');
         std::ofstream(dir / "lumo01.asc") << "an old edition";
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.archive);
    // A fresh directory for each case, so one case's damaged archive or old edition can't reach
    // the next.
    ViewerRun run;
    c.make(run.dir.path());
    // Must be read before the run; afterwards a wrongly created edition would look like an older
    // one.
    const bool had_edition = fs::exists(run.dir.path() / "lumo01.asc");
    EXPECT_EQ(run_program(run), 1);
    const auto shown = lines(run);
    // Stops here on too few rows, since front() and back() need a non-empty vector. More than four
    // are allowed.
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown.front(), kLines[0]);
    EXPECT_EQ(shown.back(), kNotCreated);
    // Between them only the interpreter's complaints.
    EXPECT_NE(std::find(shown.begin(), shown.end(), kLines[1]), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), kLines[2]), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), kLines[3]), shown.end());
    if (had_edition) {
      std::ifstream in(run.dir.path() / "lumo01.asc");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an old edition");
    } else {
      EXPECT_FALSE(fs::exists(run.dir.path() / "lumo01.asc"));
    }
    EXPECT_FALSE(fs::exists(run.dir.path() / "data"));
    EXPECT_EQ(run.machine.dos.current_directory(), run.dir.path());
  }
}

// The directory is spelled "Data", so the refusal must not depend on case. No magazine is needed,
// because the program has to end before its first command line.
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
