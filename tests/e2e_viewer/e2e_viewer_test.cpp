// The real build/magview in tmux (80x25), in a copy of build/magazine/: the
// title screen's rows and colours under the font chooser, and a full tour
// that copies BLOODVIEW out with F1 and leaves by the exit entry.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/harness/magview_in_tmux.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;

// Drives the program from outside: keys or a signal go in, and the checks read the screen's cells,
// the exit status and the files in the run's directory. The fixture starts a new run for each
// test. Each test first waits for the font chooser, and where it goes on to a menu, it waits for
// that screen before sending the next key, since a key sent early could land on the screen before.
constexpr int kFirstRow = 8;

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    LUMO_SKIP_WITHOUT_MAGVIEW_IN_TMUX();
    run_.emplace();
  }

  const fs::path& dir() const { return run_->dir(); }
  TmuxSession& tmux() { return run_->tmux(); }
  bool wait_for_chooser() { return run_->wait_for_chooser(); }
  bool wait_for_menu(const char* list_file, int bar_row) { return run_->wait_for_menu(list_file, bar_row); }

  // Empty until SetUp fills it, so that the run starts after the skip check and not with the
  // fixture's construction. The accessors above dereference it unchecked and must not be called
  // earlier.
  std::optional<MagviewInTmux> run_;
};

// Both ends are included. The glyphs are joined as UTF-8, so the result can have more bytes than
// cells.
std::string row_text(const TermScreen& screen, int row, int from, int to) {
  std::string out;
  for (int c = from; c <= to; ++c) out += screen.at(row, c).glyph;
  return out;
}

// EXPECT rather than ASSERT, so that one run reports each wrong column of the stretch.
void expect_colours(const TermScreen& screen, int row, int from, int to, int foreground, int background,
                    const char* what) {
  for (int c = from; c <= to; ++c) {
    EXPECT_EQ(screen.at(row, c).fg, foreground) << what << ", column " << c;
    EXPECT_EQ(screen.at(row, c).bg, background) << what << ", column " << c;
  }
}

TEST_F(EndToEnd, TheTitleScreenStandsAroundTheFontChooser) {
  ASSERT_TRUE(wait_for_chooser()) << tmux().capture_text();
  const TermScreen screen = tmux().screen();
  EXPECT_EQ(row_text(screen, 1, 33, 49), "THE LUMO MAGAZINE");
  expect_colours(screen, 1, 1, 80, 11, 1, "title row");
  std::string band;
  for (int i = 0; i < 80; ++i) band += "▒";
  for (const int r : {2, 3, 14, 23}) {
    EXPECT_EQ(row_text(screen, r, 1, 80), band) << "row " << r;
    expect_colours(screen, r, 1, 80, 9, 7, "band");
  }
  // One shade glyph is three bytes in UTF-8, so eight cells are the band's first 24 bytes.
  EXPECT_EQ(row_text(screen, 7, 1, 8), band.substr(0, 8 * 3));
  EXPECT_EQ(row_text(screen, 7, 35, 44), " MEDIEVAL ");
  // The padded name takes columns 35 to 44; the colours are checked on its eight letters, 36 to
  // 43.
  expect_colours(screen, 7, 36, 43, 11, 1, "the font name");
  EXPECT_EQ(row_text(screen, 24, 1, 20), "Issue #1  January'96");
  expect_colours(screen, 24, 1, 36, 15, 1, "issue line");
  EXPECT_EQ(row_text(screen, 24, 37, 43), "■K■V■X■");
  expect_colours(screen, 24, 37, 43, 14, 1, "sign");
  EXPECT_EQ(row_text(screen, 24, 44, 79), "                     Code by KaRVoNE");
  expect_colours(screen, 24, 44, 79, 7, 1, "credit");
  EXPECT_TRUE(fs::exists(dir() / "data" / "mag1.dat"));
}

TEST_F(EndToEnd, AFullTourCopiesBloodviewAndLeavesNoDataDirectory) {
  ASSERT_TRUE(wait_for_chooser()) << tmux().capture_text();
  tmux().send_keys({"Enter"});
  ASSERT_TRUE(wait_for_menu("mag1.dat", kFirstRow)) << tmux().capture_text();
  // Five steps from row 8 put the bar on row 13.
  tmux().send_keys({"Down", "Down", "Down", "Down", "Down"});
  ASSERT_TRUE(wait_for_menu("mag1.dat", 13)) << tmux().capture_text();
  tmux().send_keys({"Enter"});
  ASSERT_TRUE(wait_for_menu("mag2.dat", kFirstRow)) << tmux().capture_text();  // extras
  tmux().send_keys({"Enter"});
  ASSERT_TRUE(tmux().wait_for_text("your LuMo directory ! Or press SPACE for return")) << tmux().capture_text();
  tmux().send_keys({"F1"});
  ASSERT_TRUE(wait_for_menu("mag2.dat", kFirstRow)) << tmux().capture_text();
  EXPECT_TRUE(fs::exists(dir() / "bv.exe"));
  // The count relies on the bar standing on the first row again after the copy, which the wait
  // above has checked.
  tmux().send_keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(wait_for_menu("mag1.dat", kFirstRow)) << tmux().capture_text();
  EXPECT_EQ(run_->leave_by_the_exit_entry(), 0) << tmux().capture_text();
  EXPECT_TRUE(fs::exists(dir() / "bv.exe"));
  EXPECT_TRUE(fs::exists(dir() / "bv.doc"));
  EXPECT_FALSE(fs::exists(dir() / "data"));
  // The tour copied one entry out, so the files of others must not appear.
  EXPECT_FALSE(fs::exists(dir() / "dk.exe"));
  EXPECT_FALSE(fs::exists(dir() / "pv.exe"));
}

TEST_F(EndToEnd, CtrlCRestoresTheTerminalAndRemovesTheDataDirectory) {
  ASSERT_TRUE(wait_for_chooser()) << tmux().capture_text();
  // Without this the check after the exit would also pass if the directory had never been made.
  ASSERT_TRUE(fs::exists(dir() / "data"));
  tmux().send_keys({"C-c"});
  // 128 plus SIGINT's 2.
  EXPECT_EQ(tmux().wait_for_exit(), 130) << tmux().capture_text();
  EXPECT_FALSE(fs::exists(dir() / "data"));
}

TEST_F(EndToEnd, SigtermInTheMenuRestoresTheTerminalAndRemovesTheDataDirectory) {
  ASSERT_TRUE(wait_for_chooser()) << tmux().capture_text();
  tmux().send_keys({"Enter"});
  ASSERT_TRUE(wait_for_menu("mag1.dat", kFirstRow)) << tmux().capture_text();
  const int pid = tmux().program_pid();
  // kill() with 0 or a negative number would signal a whole group of processes.
  ASSERT_GT(pid, 1);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(tmux().wait_for_exit(), 128 + SIGTERM) << tmux().capture_text();
  EXPECT_FALSE(fs::exists(dir() / "data"));
  EXPECT_TRUE(fs::exists(dir() / "data.dat"));
}

}  // namespace
}  // namespace lumo::test
