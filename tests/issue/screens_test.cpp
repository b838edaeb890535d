// A reader's walk through issue #1 on a headless machine: title, menu 1,
// an article with its header art, both variants of menu 2, a page of the
// coding tutorial, the gigs article, both pictures of the extras, and the
// way out to the closing art. Each stop is checked against
// the issue's own texts and drawn to build/issue/screens/NAME.png (the
// pictures in docs/screens/ come from here).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/png.h"
#include "tests/harness/paths.h"
#include "tests/harness/screen.h"
#include "tests/harness/session.h"
#include "tests/issue/issue_files.h"
#include "viewer/flow.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;

fs::path screens_dir() { return build_dir() / "issue" / "screens"; }

class ReaderWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(magazine_dir() / "data.dat")) GTEST_SKIP() << "build/magazine/data.dat is not built";
    fs::create_directories(screens_dir());
    session_.copy_in(magazine_dir());
  }

  // At the next key wait: draw the screen and look for texts on its rows.
  void stop(const std::string& name, std::vector<std::string> expected) {
    session_.at_key_wait([this, name, expected = std::move(expected)] {
      EXPECT_TRUE(write_screen_png(session_.display(), screens_dir() / (name + ".png")));
      const std::string screen = screen_rows(session_.display(), 1, 25);
      for (const std::string& text : expected) {
        EXPECT_NE(screen.find(text), std::string::npos) << name << ": \"" << text << "\" not on\n" << screen;
      }
    });
  }
  // At the next key wait: a picture fills the screen (coloured cells or half
  // blocks nearly everywhere, where a menu is mostly black).
  void picture_stop(const std::string& name) {
    session_.at_key_wait([this, name] {
      EXPECT_TRUE(write_screen_png(session_.display(), screens_dir() / (name + ".png")));
      if (session_.display().in_graphics_mode()) {  // Pictureview's mode 13h: a picture of many colours
        const auto& pixels = session_.display().graphics_pixels();
        const std::set<std::uint8_t> colours(pixels.begin(), pixels.end());
        EXPECT_GT(colours.size(), 200u) << name << " shows no picture of 256 colours";
        return;
      }
      int blocks = 0;
      for (const Cell& cell : session_.display().cells()) {
        blocks += (cell.attr & 0x70) != 0 || cell.ch == 0xDB || cell.ch == 0xDC || cell.ch == 0xDF;
      }
      EXPECT_GT(blocks, 1200) << name << " shows no picture:\n" << screen_rows(session_.display(), 1, 25);
    });
  }
  void press(Key key, int times = 1) {
    for (int i = 0; i < times; ++i) session_.key(key);
  }

  Session session_;
};

TEST_F(ReaderWalk, FromTitleToTheClosingArt) {
  stop("title", {"THE LUMO MAGAZINE", "Code by KaRVoNE"});
  press(keys::kEnter);  // the first font
  stop("menu1", {"Editorial", "Scene Report", "The Charts", "Exit", "a word from the editor"});
  press(keys::kDown);
  press(keys::kEnter);  // row 9: the scene report, with its own header
  stop("article", {"SCENE REPORT", "by Snoop / LuMo"});
  press(keys::kEnter);
  press(keys::kDown, 4);
  press(keys::kEnter);  // row 12: the article section
  stop("menu2_articles", {"Coding: Fire", "Party Report", "Back", "a mode 13h fire effect step by step"});
  press(keys::kEnter);     // row 8: the coding tutorial
  press(keys::kDown, 4);   // page 5: the first listing, its indentation and commas kept
  stop("article_coding", {"    mov ah, 0", "    mov al, Mode", "  procedure SetMode(Mode: Byte); assembler;"});
  press(keys::kEnter);
  press(keys::kDown);
  press(keys::kEnter);  // row 9: the party report under the gigs header
  stop("article_gigs", {"PARTY REPORT: BYTE FJORD '95"});
  press(keys::kEnter);
  press(keys::kDown, 7);
  press(keys::kEnter);  // back to menu 1
  press(keys::kDown, 5);
  press(keys::kEnter);  // row 13: the extras
  stop("menu2_extras", {"Get the Viewers", "Tune 1: Ice Drift", "GIF Picture"});
  press(keys::kDown, 2);
  press(keys::kEnter);  // row 10: BLOODVIEW shows rv.sac and the menu waits for a key
  picture_stop("bloodview");
  session_.shift();     // ends the wait without queueing a key
  press(keys::kDown, 6);
  press(keys::kEnter);  // row 14: Pictureview shows 1.gif until a key
  picture_stop("pictureview");
  press(keys::kSpace);
  press(keys::kDown, 7);
  press(keys::kEnter);
  press(keys::kDown, 7);
  press(keys::kEnter);  // row 15: exit

  const RunResult result = session_.run_program([](Runtime& runtime) {
    Viewer viewer(runtime);
    run_magview(viewer);
  });
  EXPECT_EQ(result.ending, Ending::program_end) << result;
  EXPECT_EQ(session_.steps_left(), 0u);
  EXPECT_TRUE(write_screen_png(session_.display(), screens_dir() / "end.png"));
  const std::string screen = screen_rows(session_.display(), 1, 25);
  EXPECT_NE(screen.find("thanks for reading"), std::string::npos) << screen;
  EXPECT_FALSE(fs::exists(session_.dir() / "data")) << "the data directory is left behind";
}

TEST_F(ReaderWalk, WithoutKvxTheComplaintStandsBelowTheClosingArt) {
  fs::remove(session_.dir() / "kvx.com");
  press(keys::kEnter);  // the first font
  press(keys::kDown, 7);
  press(keys::kEnter);  // row 15: exit

  const RunResult result = session_.run_program([](Runtime& runtime) {
    Viewer viewer(runtime);
    run_magview(viewer);
  });
  EXPECT_EQ(result.ending, Ending::program_end) << result;

  // The closing art alone, typed through the driver on a fresh screen.
  const std::string art = *find_dos_name(unpack_archive(magazine_dir() / "data.dat"), "end.ans");
  HeadlessHost host;
  Machine alone(host, session_.dir());
  alone.console.load_driver();
  alone.console.write(art.substr(0, art.find('\x1a')));
  int changed = 0;
  for (int row = 1; row <= 20; ++row) {
    for (int col = 1; col <= Display::kCols; ++col) changed += !(session_.display().at(row, col) == alone.display.at(row, col));
  }
  EXPECT_EQ(changed, 0) << "cells of the art written over\n" << screen_rows(session_.display(), 1, 25);
  EXPECT_EQ(screen_rows(session_.display(), 21, 21), "Bad command or file name\n");
  EXPECT_EQ(session_.display().cursor_row(), 22);
}

}  // namespace
}  // namespace lumo::test
