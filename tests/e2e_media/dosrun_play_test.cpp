// The viewers F1 to F3 copy out, run afterwards with `dosrun --play` in a
// real terminal (tmux, 80x25): the picture waits for a key, the player for
// Escape, and the last screen stays above the prompt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/harness/paths.h"
#include "tests/harness/tmux.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(EndToEndDosrun, CopiedViewersRunInTheTerminal) {
  LUMO_SKIP_WITHOUT_TMUX();
  const fs::path dosrun = build_dir() / "dosrun";
  const fs::path archive = build_dir() / "magazine" / "data.dat";
  if (!fs::exists(dosrun)) GTEST_SKIP() << "build/dosrun is not built";
  if (!fs::exists(archive)) GTEST_SKIP() << "build/magazine/data.dat is not built";

  const fs::path dir = fs::temp_directory_path() / ("lumo_e2e_dosrun_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // What the extraction screen leaves, and the picture and module.
  const std::string unpack = "cd '" + dir.string() + "' && unzip -q -o '" + archive.string() +
                             "' 'pv.*' 'cp*.*' dos4gw.exe 1.gif 1.S3M";
  ASSERT_EQ(std::system(unpack.c_str()), 0);

  TmuxSession::Options options;
  options.command = "'" + dosrun.string() + "' --play 'pv.exe 1.gif' 'cp.EXE 1.S3M'; echo \"ended $?\"; sleep 30";
  options.working_dir = dir;
  options.environment = {"TERM=xterm-256color"};
  TmuxSession tmux(options);

  ASSERT_TRUE(tmux.wait_for_text("▀", 10s)) << tmux.capture_text();
  EXPECT_EQ(tmux.pane_format("#{alternate_on}"), "1");
  tmux.send_keys({"x"});  // dismisses the picture
  ASSERT_TRUE(tmux.wait_for_text("cp.EXE  module player", 10s)) << tmux.capture_text();
  EXPECT_TRUE(tmux.wait_for_text("00:01 / 01:20", 5s)) << "it plays in real time\n" << tmux.capture_text();
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(tmux.wait_for_text("ended 0", 10s)) << tmux.capture_text();
  EXPECT_EQ(tmux.pane_format("#{alternate_on}"), "0");
  EXPECT_NE(tmux.capture_history().find("Ice Drift"), std::string::npos) << "the player's last screen stays\n"
                                                                         << tmux.capture_history();

  tmux.kill();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lumo::test
