// textedition on the line host, its output going to a file: plain lines, and
// a failure report that cannot wait for a key does not hang.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/harness/paths.h"
#include "tests/harness/shell.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

class TexteditionLines : public testing::Test {
 protected:
  void SetUp() override {
    program_ = test::build_dir() / "textedition";
    const fs::path magazine = test::build_dir() / "magazine";
    if (!fs::exists(program_) || !fs::exists(magazine / "data.dat")) {
      GTEST_SKIP() << "needs build/textedition and build/magazine/data.dat";
    }
    dir_ = fs::temp_directory_path() / ("lumo-textedition-lines-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy_file(magazine / "data.dat", dir_ / "data.dat");
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Runs it with stdin from /dev/null and stdout into a file; a hang ends
  // after 20 s (exit status 124).
  int run(const std::string& environment) {
    const std::string command = "cd '" + dir_.string() + "' && " + environment + " timeout 20 '" +
                                program_.string() + "' </dev/null >out.txt 2>err.txt";
    return test::run_shell(command).exit_code;
  }

  std::string output() const {
    std::ifstream in(dir_ / "out.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path program_;
  fs::path dir_;
};

TEST_F(TexteditionLines, FourPlainLines) {
  EXPECT_EQ(run(""), 0);
  EXPECT_EQ(output(),
            "Create ASCII MAG \n"
            "Please Wait DECRUNCING . . .\n"
            "Calculating . . . \n"
            "File : lumo01.asc was created \n");
  EXPECT_TRUE(fs::exists(dir_ / "lumo01.asc"));
}

TEST_F(TexteditionLines, FailureReportWithoutTerminalEndsAtOnce) {
  EXPECT_EQ(run("COMSPEC='C:\\NOPE.COM'"), 0) << "124 would be a hang";
  const std::string out = output();
  EXPECT_NE(out.find("Beliebige Taste zum Fortsetzen dr\xC3\xBC" "cken\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace lumo
