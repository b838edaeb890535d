// A window asked for where none can be shown: without DISPLAY and
// WAYLAND_DISPLAY SDL falls back to a driver that draws into memory alone,
// and the program would run unseen until Ctrl-C. It is refused at once,
// with the reason, exit status 1, and nothing made in the directory.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/paths.h"
#include "tests/harness/snapshot.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/virtual_display.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(NoDisplay, AWindowThatWouldShowNothingIsRefusedAndNothingIsMade) {
  if (!fs::exists(build_dir() / "magazine" / "data.dat")) GTEST_SKIP() << "build/magazine is not built";
  const std::string magview = (build_dir() / "magview").string();
  const std::string dosrun = (build_dir() / "dosrun").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;  // spawn() leaves DISPLAY out
    const char* driver;
  };
  const Case kCases[] = {
      {"magview --window, no display", {magview, "--window"}, {"WAYLAND_DISPLAY="}, "offscreen"},
      {"dosrun --play --window, no display", {dosrun, "--play", "--window", "dir"}, {"WAYLAND_DISPLAY="}, "offscreen"},
      // chosen without asking (standard input is no terminal), the driver named by hand
      {"magview, a driver that shows nothing", {magview}, {"DISPLAY=:99", "SDL_VIDEODRIVER=dummy"}, "dummy"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    ASSERT_TRUE(copy_magazine(dir.path()));
    const auto before = snapshot(dir.path());
    TempDir logs;
    const fs::path log = logs.path() / "program.log";
    const pid_t pid = spawn(c.args, dir.path(), c.env, log);
    ASSERT_GT(pid, 0) << c.what;
    const int status = wait_exit(pid, std::chrono::seconds(30));
    if (status < 0) {
      ::kill(pid, SIGKILL);
      wait_exit(pid, std::chrono::seconds(10));
    }
    EXPECT_EQ(status, 1) << c.what;
    const std::string said = read_file(log);
    EXPECT_NE(said.find(std::string("video driver \"") + c.driver + "\" shows nothing"), std::string::npos)
        << c.what << ": " << said;
    EXPECT_EQ(snapshot(dir.path()), before) << c.what;
  }
}

}  // namespace
}  // namespace lumo::test
