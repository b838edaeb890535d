// build/dosrun prints the screen its command lines leave, in the display's
// dump format, the same as the lines give on a machine in this process.
#include <gtest/gtest.h>

#include "dos_fixture.h"
#include "tests/harness/paths.h"
#include "tests/harness/shell.h"

namespace lumo {
namespace {

std::string run_tool(const std::string& command) { return test::run_shell(command).output; }

using DosrunTest = test::DosFixture;

TEST_F(DosrunTest, PrintsTheScreenOfItsCommandLines) {
  const auto tool = test::build_dir() / "dosrun";
  // dosrun is a separate program, so a tree where it is not built skips the test instead of
  // failing it.
  if (!std::filesystem::exists(tool)) GTEST_SKIP() << "build/dosrun is not built";
  write_file("logo.ans", "\x1b[2J\x1b[5;10H\x1b[1;33;44mLOGO\r\n\x1a SAUCE");
  // Single quotes make each DOS line one argument and keep its backslashes from the shell.
  const std::string output = run_tool(tool.string() + " --ansi --dir '" + root().string() +
                                      "' 'type logo.ans' 'nosuch'");
  // The counterpart of --ansi above: without the driver here the escape sequences would act on one
  // side only and the dumps would differ.
  machine().console.load_driver();
  run("type logo.ans");
  run("nosuch");
  EXPECT_EQ(output, display().dump());
  EXPECT_NE(output.find("LOGO"), std::string::npos);
  // LOGO is typed on row 5, its CR LF leads to row 6, where the complaint about nosuch goes, and
  // the CR LF after that leaves row 7, column 1. Typing ends at the \x1a, so SAUCE moves nothing.
  EXPECT_NE(output.find("cursor 7 1\n"), std::string::npos);  // after the complaint and its CR LF
}

TEST_F(DosrunTest, DriveCIsTheDirectoryGiven) {
  const auto tool = test::build_dir() / "dosrun";
  if (!std::filesystem::exists(tool)) GTEST_SKIP() << "build/dosrun is not built";
  write_file("secret.txt", "secret");
  // Written only to create mag, which leaves secret.txt one level above drive C:.
  write_file("mag/.keep", "");
  const std::string output = run_tool(tool.string() + " --dir '" + (root() / "mag").string() +
                                      "' 'type \\etc\\passwd' 'type ..\\secret.txt' 'cd ..' 'cd'");
  EXPECT_NE(output.find("File not found - \\ETC\\PASSWD"), std::string::npos) << output;
  EXPECT_NE(output.find("File not found - ..\\SECRET.TXT"), std::string::npos);
  EXPECT_NE(output.find("Invalid directory"), std::string::npos);
  EXPECT_NE(output.find("C:\\ "), std::string::npos);
  EXPECT_EQ(output.find("root:"), std::string::npos);
  // Complaints give the name in capitals, so the lower-case word could only come from the file's
  // contents.
  EXPECT_EQ(output.find("secret"), std::string::npos);
}

TEST_F(DosrunTest, WritesAPicture) {
  const auto tool = test::build_dir() / "dosrun";
  if (!std::filesystem::exists(tool)) GTEST_SKIP() << "build/dosrun is not built";
  const auto png = root() / "screen.png";
  run_tool(tool.string() + " --dir '" + root().string() + "' --png '" + png.string() + "' 'cd'");
  std::ifstream in(png, std::ios::binary);
  std::string magic(8, '\0');
  in.read(magic.data(), 8);
  // These eight bytes are the PNG signature. If the picture is absent or shorter, magic keeps NUL
  // bytes and the comparison fails.
  EXPECT_EQ(magic, "\x89PNG\r\n\x1a\n");
}

}  // namespace
}  // namespace lumo
