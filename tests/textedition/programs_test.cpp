// The built programs run outside a terminal: textedition writes plain lines
// into a pipe; magview refuses at once, touching nothing.
#include <gtest/gtest.h>

#include "tests/harness/shell.h"
#include "tests/viewer/viewer_run.h"

namespace lumo::test {
namespace {

using Ran = ShellRun;

// Runs a shell command line in `dir`, stdin from /dev/null.
Ran run_in(const fs::path& dir, const std::string& command) {
  return run_shell("cd '" + dir.string() + "' && " + command + " </dev/null");
}

TEST(Programs, TexteditionWritesItsFourLinesAsPlainTextIntoAPipe) {
  LUMO_NEED_MAGAZINE();
  if (!fs::exists(build_dir() / "textedition")) GTEST_SKIP() << "needs build/textedition";
  ScratchDir dir;
  fs::copy(magazine_dir(), dir.path(), fs::copy_options::recursive);
  const Ran ran = run_in(dir.path(), "'" + (build_dir() / "textedition").string() + "'");
  EXPECT_EQ(ran.exit_code, 0);
  // Each line as the screen row holds it: the trailing blank of a DOS line
  // is not told apart from the empty rest of the row.
  EXPECT_EQ(ran.output,
            "Create ASCII MAG\nPlease Wait DECRUNCING . . .\nCalculating . . .\nFile : lumo01.asc "
            "was created\n");
  EXPECT_TRUE(fs::exists(dir.path() / "lumo01.asc"));
  EXPECT_FALSE(fs::exists(dir.path() / "data"));
  EXPECT_FALSE(fs::exists(dir.path() / "dk.exe"));
}

TEST(Programs, MagviewWithoutATerminalRefusesAndTouchesNothing) {
  LUMO_NEED_MAGAZINE();
  if (!fs::exists(build_dir() / "magview")) GTEST_SKIP() << "needs build/magview";
  ScratchDir dir;
  fs::copy(magazine_dir(), dir.path(), fs::copy_options::recursive);
  const auto before = snapshot(dir.path());
  const Ran ran = run_in(dir.path(), "timeout 5 '" + (build_dir() / "magview").string() + "' 2>&1");
  EXPECT_EQ(ran.exit_code, 1);
  EXPECT_NE(ran.output.find("magview: "), std::string::npos) << ran.output;
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(Programs, BothRefuseBesideAReadersDataDirectory) {
  for (const char* program : {"magview", "textedition"}) {
    if (!fs::exists(build_dir() / program)) GTEST_SKIP() << "needs build/" << program;
    ScratchDir dir;
    if (have_magazine()) fs::copy(magazine_dir(), dir.path(), fs::copy_options::recursive);
    fs::create_directory(dir.path() / "data");
    std::ofstream(dir.path() / "data" / "keep.txt") << "mine";
    const auto before = snapshot(dir.path());
    // script(1) gives magview a terminal, so the refusal is what stops it.
    const std::string command =
        std::string(program) == "magview"
            ? "timeout 5 script -qec '" + (build_dir() / program).string() + "' /dev/null"
            : "timeout 5 '" + (build_dir() / program).string() + "'";
    const Ran ran = run_in(dir.path(), command + " 2>&1");
    SCOPED_TRACE(program);
    EXPECT_EQ(ran.exit_code, 1) << ran.output;
    EXPECT_NE(ran.output.find((dir.path() / "data").string()), std::string::npos) << ran.output;
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

}  // namespace
}  // namespace lumo::test
