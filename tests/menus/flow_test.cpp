// The menus and pagers inside the screens' loop: a reader's path through
// both menus and out, and bad input taking the failure route to a clean exit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include <string>
#include <vector>

#include "platform/programs/program.h"
#include "services/failure.h"
#include "tests/menus/viewer_fixture.h"

namespace lumo::test {
namespace {

// What exit_sequence runs after its sweep and hold.
const std::vector<std::string> kExitLines = {
    "mode co80",     "type end.ans",   "ansi.com /U ",     "cd ..", "copy .\\data\\dk.exe >nul ",
    "dk data >nul:", "del dk.exe >nul", "kvx.com",
};

class FlowTest : public ViewerFixture {
 protected:
  void SetUp() override {
    ViewerFixture::SetUp();
    write_file("dk.exe", make_stub("dk"));
    // As the intro leaves it: failures go to exit_sequence.
    rt().trap_errors([] {});
  }

  // Runs the screens from `first` until the program ends.
  void run_to_end(ScreenId first) {
    try {
      run_screens(viewer(), first);
      ADD_FAILURE() << "the screens' loop came back";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 0);
    }
  }

  void expect_clean_exit() {
    ASSERT_GE(command_log().size(), kExitLines.size());
    const std::vector<std::string> tail(command_log().end() - static_cast<std::ptrdiff_t>(kExitLines.size()),
                                        command_log().end());
    EXPECT_EQ(tail, kExitLines);
    if (find_program("dk") != nullptr) {
      EXPECT_FALSE(std::filesystem::exists(data_dir())) << "the data directory is removed";
    }
  }
};

TEST_F(FlowTest, IntoAnArticleTwoPagesBackIntoMenu2BackAndOut) {
  write_menus();
  write_file("I.dat", numbered_article(25));
  script({keys::kEnter,                                             // menu 1, row 8: I.dat
          keys::kDown, keys::kEnter,                                // page 2, back to menu 1
          keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kEnter});  // row 12: menu 2
  script_repeat(keys::kDown, 7);
  script({keys::kEnter});  // row 15 of menu 2: back to menu 1
  script_repeat(keys::kDown, 7);
  script({keys::kEnter});  // row 15 of menu 1: the exit
  run_to_end(ScreenId::enter_menu1);

  ASSERT_EQ(key_waits().size(), 24u);
  EXPECT_EQ(trimmed(row_of(key_wait_texts()[1], 7)), "Item 001");
  EXPECT_EQ(trimmed(row_of(key_wait_texts()[2], 7)), "Item 011");
  EXPECT_NE(key_wait_texts()[3].find("Main entry 1"), std::string::npos);
  EXPECT_NE(key_wait_texts()[8].find("Articles entry 1"), std::string::npos);
  EXPECT_NE(key_wait_texts()[16].find("Main entry 1"), std::string::npos);
  std::vector<std::string> want = {"type logo.ans", "type logo.cls", "type artik.ans", "type artik.cls",
                                   "type logo.ans"};
  want.insert(want.end(), kExitLines.begin(), kExitLines.end());
  EXPECT_EQ(command_log(), want);
  expect_clean_exit();
}

TEST_F(FlowTest, BadInputTakesTheFailureRouteToACleanExit) {
  struct Case {
    const char* name;
    int list_items;           // items in mag1.dat, -1: no file
    const char* article;      // I.dat's bytes, nullptr: no file
  };
  constexpr Case kCases[] = {
      {"missing list file", -1, nullptr},
      {"list file of 15 items", 15, nullptr},
      {"missing article", 16, nullptr},
      {"empty article", 16, ""},
      {"article ending in blanks", 16, "One\r\nTwo\r\n   "},
  };
  for (const Case& c : kCases) {
    reset();
    SCOPED_TRACE(c.name);
    if (c.list_items >= 0) {
      std::vector<std::string> items = menu_items("Main");
      items.resize(static_cast<std::size_t>(c.list_items));
      write_list("mag1.dat", items);
    }
    if (c.article != nullptr) write_file("I.dat", c.article);
    script({keys::kEnter});
    run_to_end(ScreenId::menu1_setup);
    expect_clean_exit();
    EXPECT_EQ(key_waits().size(), c.list_items == 16 ? 1u : 0u) << "no page waits for a key";
  }
}

// A list or article file swapped for something that is no regular file
// fails at once as a missing file does: no open() that waits for a writer,
// no read without end.
TEST_F(FlowTest, ADataFileThatIsNoFileFailsAsAMissingOne) {
  struct Case {
    const char* name;
    const char* file;
    std::function<void(const std::filesystem::path&)> make;
  };
  const Case kCases[] = {
      {"list file a FIFO", "mag1.dat", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"list file a link to /dev/zero", "mag1.dat",
       [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); }},
      {"list file a directory", "mag1.dat", [](const auto& p) { std::filesystem::create_directory(p); }},
      {"article a FIFO", "I.dat", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"article a link to /dev/zero", "I.dat",
       [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); }},
  };
  for (const Case& c : kCases) {
    reset();
    SCOPED_TRACE(c.name);
    if (std::string_view(c.file) != "mag1.dat") write_list("mag1.dat", menu_items("Main"));
    c.make(data_dir() / c.file);
    script({keys::kEnter});
    run_to_end(ScreenId::menu1_setup);
    expect_clean_exit();
  }
}

}  // namespace
}  // namespace lumo::test
