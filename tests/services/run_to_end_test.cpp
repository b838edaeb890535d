// run_to_end: every way a program leaves gives its exit code, and the data
// directory the run made goes in each.
#include "services/run_to_end.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "platform/host.h"
#include "services/data_directory.h"
#include "services/failure.h"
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

}  // namespace
}  // namespace lumo
