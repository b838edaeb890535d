// run_to_end: every way a program leaves gives its exit code, and the data
// directory the run made goes in each.
#include "services/run_to_end.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <utility>

#include "platform/host.h"
#include "platform/host_shared/exit_guard.h"
#include "services/data_directory.h"
#include "services/failure.h"
#include "services/leftovers.h"
#include "tests/harness/read_only.h"
#include "tests/harness/temp_dir.h"

namespace lumo {
namespace {

TEST(RunToEnd, EachWayOutGivesItsCodeAndRemovesTheDataDirectory) {
  struct Case {
    const char* what;
    std::function<void()> program;
    int exit_code;
    bool ended_itself;
    const char* internal_error;
  };
  const Case cases[] = {
      {"the program's end", [] { throw ProgramEnd{3}; }, 3, true, ""},
      {"Ctrl-C", [] { throw Interrupted{0}; }, 130, false, ""},
      {"SIGTERM", [] { throw Interrupted{SIGTERM}; }, 128 + SIGTERM, false, ""},
      {"an internal error", [] { throw std::runtime_error("no more room"); }, 70, false, "no more room"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::TempDir start;
    ASSERT_TRUE(std::filesystem::create_directory(start.path() / "data"));
    DataDirectory own;
    ASSERT_EQ(own.claim(start.path()), DataDirectory::Claim::claimed);
    const RunEnd end = run_to_end(own, c.program);
    EXPECT_EQ(end.exit_code, c.exit_code);
    EXPECT_EQ(end.ended_itself, c.ended_itself);
    EXPECT_EQ(end.internal_error, c.internal_error);
    EXPECT_FALSE(std::filesystem::exists(start.path() / "data"));
  }
}

// The starting directory made read-only during the run: the end cannot
// remove the data directory and says so; what stays is an empty directory
// without a marker, which the next start takes as ours and removes.
TEST(RunToEnd, ADataDirectoryTheEndCannotRemoveIsToldAndGoesAtTheNextStart) {
  const test::TempDir start;
  const std::filesystem::path data = start.path() / "data";
  ASSERT_TRUE(std::filesystem::create_directory(data));
  DataDirectory own;
  ASSERT_EQ(own.claim(start.path()), DataDirectory::Claim::claimed);
  std::ofstream(data / "mag1.dat") << "unpacked";
  RunEnd end;
  {
    const test::ReadOnly held(start.path());
    if (!held.works()) GTEST_SKIP() << "this file system lets anything be removed";
    end = run_to_end(own, [] { throw ProgramEnd{0}; });
  }
  EXPECT_NE(end.left_behind.find("could not remove its data directory " + data.string()), std::string::npos)
      << end.left_behind;
  ASSERT_TRUE(std::filesystem::is_empty(data));
  EXPECT_EQ(prepare_data_directory(start.path(), "magview"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(data));
}

// The ways out that leave from inside a library, past run_to_end: exit()
// (Xlib's default error handlers call it), a failed assertion (abort). The
// exit guard runs the clean-up the signals run, and data/ goes.
TEST(RunToEndDeathTest, AnExitFromInsideALibraryRemovesTheDataDirectoryToo) {
  // Forked, not run again: the child works in this test's directory.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::pair<const char*, std::function<void()>> kWays[] = {
      {"exit(1)", [] { std::exit(1); }},
      {"a failed assertion", [] { std::abort(); }},
  };
  for (const auto& [what, leave] : kWays) {
    SCOPED_TRACE(what);
    const test::TempDir start;
    const std::filesystem::path data = start.path() / "data";
    ASSERT_TRUE(std::filesystem::create_directory(data));
    const auto run = [&] {
      exit_guard::install_without_terminal();
      exit_guard::set_clean_up([] { remove_claimed_data_directory(); });
      DataDirectory own;
      if (own.claim(start.path()) != DataDirectory::Claim::claimed) std::_Exit(9);
      std::ofstream(data / "mag1.dat") << "unpacked";
      leave();
    };
    EXPECT_EXIT(
        run(), [](int status) { return status != 0; }, "");
    EXPECT_FALSE(std::filesystem::exists(data)) << what;
  }
}

}  // namespace
}  // namespace lumo
