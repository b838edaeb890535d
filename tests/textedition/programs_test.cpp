// The built programs run outside a terminal: textedition writes plain lines
// into a pipe; magview refuses at once, touching nothing; the command lines
// of all three programs.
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
  TempDir dir;
  ASSERT_TRUE(copy_magazine(dir.path()));
  const Ran ran = run_in(dir.path(), "'" + (build_dir() / "textedition").string() + "'");
  EXPECT_EQ(ran.exit_code, 0);
  // Each line as the program wrote it, its trailing blank included.
  EXPECT_EQ(ran.output,
            "Create ASCII MAG \nPlease Wait DECRUNCING . . .\nCalculating . . . \nFile : lumo01.asc "
            "was created \n");
  EXPECT_TRUE(fs::exists(dir.path() / "lumo01.asc"));
  EXPECT_FALSE(fs::exists(dir.path() / "data"));
  EXPECT_FALSE(fs::exists(dir.path() / "dk.exe"));
}

TEST(Programs, MagviewWithoutATerminalRefusesAndTouchesNothing) {
  LUMO_NEED_MAGAZINE();
  if (!fs::exists(build_dir() / "magview")) GTEST_SKIP() << "needs build/magview";
  TempDir dir;
  ASSERT_TRUE(copy_magazine(dir.path()));
  const auto before = snapshot(dir.path());
  const Ran ran = run_in(dir.path(), "timeout 5 '" + (build_dir() / "magview").string() + "' 2>&1");
  EXPECT_EQ(ran.exit_code, 1);
  EXPECT_NE(ran.output.find("magview: "), std::string::npos) << ran.output;
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(Programs, BothRefuseBesideAReadersDataDirectory) {
  for (const char* program : {"magview", "textedition"}) {
    if (!fs::exists(build_dir() / program)) GTEST_SKIP() << "needs build/" << program;
    TempDir dir;
    if (have_magazine()) copy_magazine(dir.path());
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

struct Streams {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs `program` with `arguments` in `dir`, stdin from /dev/null.
Streams run_program(const fs::path& dir, const std::string& program, const std::string& arguments) {
  TempDir outputs;
  const fs::path err = outputs.path() / "stderr";
  const Ran ran = run_in(dir, shell_quote((build_dir() / program).string()) + " " + arguments +
                                  " 2>" + shell_quote(err.string()));
  std::ifstream in(err);
  std::stringstream text;
  text << in.rdbuf();
  return {ran.exit_code, ran.output, text.str()};
}

// --help and --version answer on stdout and touch nothing, in a magazine
// directory too; anything the program does not know is refused with the
// usage and exit code 2, before the program does anything else.
TEST(Programs, CommandLinesAreAnsweredOrRefusedWithoutTouchingAnything) {
  struct Case {
    const char* program;
    const char* arguments;
    int exit_code;
    const char* out_has;  // "" for no output at all
    const char* err_has;  // "" for no output at all
  };
  const Case cases[] = {
      {"magview", "--help", 0, "Ctrl-C at any time", ""},
      {"magview", "-h", 0, "F1 BLOODVIEW", ""},
      {"magview", "--version", 0, "magview 1.", ""},
      {"magview", "--fullscreen", 2, "", "unknown option '--fullscreen'"},
      {"magview", "--help=yes", 2, "", "takes no argument"},
      {"magview", "data.dat", 2, "", "usage: magview"},
      {"textedition", "--help", 0, "iconv -f CP437 -t UTF-8 lumo01.asc | less", ""},
      {"textedition", "--version", 0, "textedition 1.", ""},
      {"textedition", "--quiet", 2, "", "usage: textedition"},
      {"textedition", "lumo01.asc", 2, "", "unexpected argument 'lumo01.asc'"},
      {"dosrun", "--help", 0, "--png FILE", ""},
      {"dosrun", "--version", 0, "dosrun 1.", ""},
      {"dosrun", "", 2, "", "no command line given"},
      {"dosrun", "--ansi", 2, "", "usage: dosrun"},
      {"dosrun", "--dir", 2, "", "needs an argument DIR"},
      {"dosrun", "--dir /no/such/dir cd", 2, "", "bad argument '/no/such/dir'"},
      {"dosrun", "--colour cd", 2, "", "unknown option '--colour'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
    if (!fs::exists(build_dir() / c.program)) GTEST_SKIP() << "needs build/" << c.program;
    TempDir dir;
    if (have_magazine()) {
      ASSERT_TRUE(copy_magazine(dir.path()));
    }
    const auto before = snapshot(dir.path());
    const Streams ran = run_program(dir.path(), c.program, c.arguments);
    EXPECT_EQ(ran.exit_code, c.exit_code) << ran.err;
    if (*c.out_has == '\0') {
      EXPECT_EQ(ran.out, "");
    } else {
      EXPECT_NE(ran.out.find(c.out_has), std::string::npos) << ran.out;
    }
    if (*c.err_has == '\0') {
      EXPECT_EQ(ran.err, "");
    } else {
      EXPECT_NE(ran.err.find(c.err_has), std::string::npos) << ran.err;
      EXPECT_EQ(ran.exit_code == 2, ran.err.find("usage: " + std::string(c.program)) != std::string::npos);
    }
    EXPECT_EQ(snapshot(dir.path()), before);
    std::istringstream lines(ran.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  }
}

// An option's argument may follow as the next word or after '='.
TEST(Programs, DosrunTakesItsOptionsArgumentEitherWay) {
  if (!fs::exists(build_dir() / "dosrun")) GTEST_SKIP() << "needs build/dosrun";
  TempDir dir;
  std::ofstream(dir.path() / "NOTE.TXT") << "HELLO THERE\r\n";
  for (const std::string& dir_option : {"--dir " + shell_quote(dir.path().string()),
                                        "--dir=" + shell_quote(dir.path().string())}) {
    const Streams ran = run_program("/", "dosrun", dir_option + " 'type note.txt'");
    EXPECT_EQ(ran.exit_code, 0) << ran.err;
    EXPECT_NE(ran.out.find("HELLO THERE"), std::string::npos) << dir_option;
  }
}

// Started where there is no issue, magview says where the sample issue is
// and how to copy it, before it takes the terminal.
TEST(Programs, MagviewOutsideAMagazineDirectoryPointsToTheSampleIssue) {
  LUMO_NEED_MAGAZINE();
  if (!fs::exists(build_dir() / "magview")) GTEST_SKIP() << "needs build/magview";
  TempDir dir;
  const Streams ran = run_program(dir.path(), "magview", "");
  EXPECT_EQ(ran.exit_code, 1);
  EXPECT_NE(ran.err.find("there is no data.dat in " + dir.path().string()), std::string::npos) << ran.err;
  const std::string sample = fs::canonical(magazine_dir()).string();
  EXPECT_NE(ran.err.find("The sample issue is in " + sample), std::string::npos) << ran.err;
  EXPECT_NE(ran.err.find("cp " + sample + "/data.dat " + sample + "/kvx.com ~/lumo-magazine/"),
            std::string::npos)
      << ran.err;
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace lumo::test
