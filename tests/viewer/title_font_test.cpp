// The title screen and the font chooser over it.
#include <gtest/gtest.h>

#include "tests/viewer/viewer_run.h"

namespace lumo::test {
namespace {

// The glyph is a string, not a char, because the box and shade characters take several bytes in
// UTF-8: 80 of "▒" are 80 columns but 240 bytes.
std::string repeat(const std::string& glyph, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += glyph;
  return out;
}

// The fonts fon.com loads, when the issue carries them.
bool fonts_unpacked(const ViewerRun& run) {
  // Looks in the emulated current directory, so it can hold only once show_title has changed into
  // data. The one font file stands for the whole set.
  return fs::exists(run.machine.dos.current_directory() / "med.fnt");
}

// Start-up as run_magview does it, without the loop: the title's steps
// then run one screen at a time.
class TitleAndFont : public ::testing::Test {
 protected:
  void SetUp() override {
    run.rt.trap_hot_key(1, [] {});
    run.rt.run_command(" mode co80");
    run.rt.clear_window();
    // From this state the tests expect the chooser to open on MEDIEVAL, the seventh name, and one
    // Down to reach the eighth.
    run.viewer.state.font_number = 8;
    // The blanks around each name belong to it: they count towards its length, and so towards the
    // column where it starts.
    const char* names[] = {" ROMAN ",    " SCRIPT ",   " ANTIQUE ",  " BRODWAY ",
                           " SANSERIF ", " COURRIER ", " MEDIEVAL ", " IBM STANDART "};
    for (int i = 0; i < 8; ++i) run.viewer.state.item_text[i] = names[i];
  }

  // Runs choose_font until the script is used up; true when Enter left it.
  bool choose() {
    try {
      // Leaving for a screen other than the intro would also give false, so a true result checks
      // the destination too.
      return choose_font(run.viewer) == ScreenId::play_intro;
    } catch (const StopRun&) {
      return false;
    }
  }

  std::vector<std::string> font_commands() const {
    std::vector<std::string> lines;
    for (const auto& line : run.commands()) {
      // rfind with position 0 tests for a prefix only. The log covers the whole run, so the
      // title's unpack lines have to be filtered out; the order is kept.
      if (line.rfind("fon.com", 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  ViewerRun run;
};

TEST_F(TitleAndFont, TitleScreenAsItsLayoutAndTheFourUnpackLines) {
  LUMO_NEED_MAGAZINE();
  EXPECT_EQ(show_title(run.viewer), ScreenId::choose_font);
  expect_screen(run.display(), "title");
  EXPECT_EQ(run.row(1, 33, 49), "THE LUMO MAGAZINE");
  // An attribute holds the background in its high four bits and the foreground in the low four:
  // 0x1B is light cyan (11) on blue (1).
  EXPECT_EQ(run.attr(1, 1), 0x1B);
  for (int r = 2; r <= 23; ++r) {
    // The box breaks the shade pattern in rows 8 to 10, so their text is left out here, while the
    // attribute in column 1 is checked on all 22 rows.
    if (r < 8 || r > 10) {
      EXPECT_EQ(run.row(r), repeat("▒", 80)) << "row " << r;
    }
    EXPECT_EQ(run.attr(r, 1), 0x79) << "row " << r;
  }
  EXPECT_EQ(run.row(9, 28, 52), "║    DECRUNCING . . .   ║");
  EXPECT_EQ(run.attr(9, 33), 0x1B);
  EXPECT_EQ(run.attr(9, 32), 0x1F);
  EXPECT_EQ(run.row(24, 37, 43), "■K■V■X■");
  EXPECT_EQ(run.attr(24, 37), 0x1E);
  EXPECT_EQ(run.row(24, 44, 79), "                     Code by KaRVoNE");
  EXPECT_EQ(run.attr(24, 44), 0x17);
  EXPECT_EQ(run.row(25), std::string(80, ' '));
  // Counting back from the end leaves out whatever was logged earlier, since SetUp has run a
  // command before the title.
  const std::vector<std::string> unpack(run.commands().end() - 4, run.commands().end());
  EXPECT_EQ(unpack, (std::vector<std::string>{"md .\\data", "copy data.dat .\\data\\data.exe >nul",
                                              "cd .\\data", "data.exe a >nul:"}));
  EXPECT_EQ(run.machine.dos.current_directory().filename(), "data");
  EXPECT_TRUE(fs::exists(run.dir.path() / "data" / "fon.com"));
  EXPECT_EQ(run.rt.colour_foreground(), 15);
  EXPECT_EQ(run.rt.colour_background(), 0);
  EXPECT_EQ(run.rt.cursor_row(), 25);
}

TEST_F(TitleAndFont, ChooserFirstScreenShowsMedievalInLightCyan) {
  LUMO_NEED_MAGAZINE();
  show_title(run.viewer);
  // This runs at the first wait for a key, when the opening screen is drawn and nothing has been
  // pressed.
  run.then([](ViewerRun&) { throw StopRun{}; });
  EXPECT_FALSE(choose());
  expect_screen(run.display(), "font_chooser");
  EXPECT_EQ(run.row(7, 35, 44), " MEDIEVAL ");
  EXPECT_EQ(run.attr(7, 36), 0x1B);
  EXPECT_EQ(run.row(5, 20, 61), " Use Coursor UP & DOWN to change the Font ");
  EXPECT_EQ(run.attr(5, 20), 0x17);
  EXPECT_EQ(run.row(4, 9, 71), "╔" + repeat("═", 61) + "╗");
  EXPECT_EQ(run.row(12, 9, 71), "║" + std::string(61, ' ') + "║");
  EXPECT_EQ(run.row(13, 9, 71), "╚" + repeat("═", 61) + "╝");
  EXPECT_EQ(run.row(10, 15, 65), "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z");
  EXPECT_EQ(run.row(11, 15, 65), "a b c d e f g h i j k l m n o p q r s t u v w x y z");
  EXPECT_EQ(run.attr(10, 15), 0x1F);
  EXPECT_EQ(font_commands(), std::vector<std::string>{"fon.com med >nul"});
  ASSERT_TRUE(fonts_unpacked(run)) << "the issue carries its fonts";
  EXPECT_EQ(run.display().font_name(), "med");
}

TEST_F(TitleAndFont, UpAndDownStepThroughTheFontsWithWrapAround) {
  LUMO_NEED_MAGAZINE();
  struct Case {
    std::vector<Key> presses;
    std::string name;
    int column;
    std::string code;
  };
  // Starting at MEDIEVAL, index 6 of 0 to 7, two Downs go 7, then 0 (ROMAN). Six Ups also reach 0,
  // and the seventh wraps to 7 (IBM STANDART).
  const Case kCases[] = {
      {{}, " MEDIEVAL ", 35, "med"},
      {{keys::kDown}, " IBM STANDART ", 33, "ibm"},
      {{keys::kDown, keys::kDown}, " ROMAN ", 36, "ROM"},
      {{keys::kUp}, " COURRIER ", 35, "cou"},
      {{keys::kUp, keys::kUp, keys::kUp, keys::kUp, keys::kUp, keys::kUp}, " ROMAN ", 36, "ROM"},
      {{keys::kUp, keys::kUp, keys::kUp, keys::kUp, keys::kUp, keys::kUp, keys::kUp},
       " IBM STANDART ",
       33,
       "ibm"},
  };
  show_title(run.viewer);
  const Display title = run.display();
  for (const Case& c : kCases) {
    // The issue is unpacked once, in run; each case gets its own copy of the result. As show_title
    // does not run on the fresh machine, the directory, picture and viewer state it left must be
    // carried over by hand.
    ViewerRun fresh(false);
    fs::copy(run.dir.path(), fresh.dir.path(), fs::copy_options::recursive);
    fresh.machine.dos.set_current_directory(fresh.dir.path() / "data");
    fresh.machine.display = title;
    fresh.viewer.state = run.viewer.state;
    // One action per key lets the chooser finish a step before the next press; the stop comes at
    // the wait after the last one.
    for (const Key key : c.presses) fresh.then_press(key);
    fresh.then([](ViewerRun&) { throw StopRun{}; });
    try {
      choose_font(fresh.viewer);
    } catch (const StopRun&) {
    }
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fresh.row(7, c.column, c.column + static_cast<int>(c.name.size()) - 1), c.name);
    // The opening name is light cyan, and a name reached by a key is white. The column after the
    // first is read because the name begins with a blank.
    EXPECT_EQ(fresh.attr(7, c.column + 1), c.presses.empty() ? 0x1B : 0x1F);
    EXPECT_EQ(fresh.commands().back(), "fon.com " + c.code + " >nul");
    ASSERT_TRUE(fonts_unpacked(fresh)) << "the issue carries its fonts";
    EXPECT_EQ(fresh.display().font_name(), c.code);
  }
}

TEST_F(TitleAndFont, TheOldNameIsErasedInBlueOnBlue) {
  LUMO_NEED_MAGAZINE();
  show_title(run.viewer);
  run.then_press(keys::kDown);  // IBM STANDART over MEDIEVAL
  run.then_press(keys::kDown);  // ROMAN over IBM STANDART
  run.then([](ViewerRun&) { throw StopRun{}; });
  choose();
  EXPECT_EQ(run.row(7, 36, 42), " ROMAN ");
  // IBM STANDART with its blanks filled columns 33 to 46 and ROMAN covers 36 to 42, so 33 to 35
  // and 43 to 46 must show the erasure: 0x11 has blue as both foreground and background.
  for (int c = 33; c <= 46; ++c) {
    if (c < 36 || c > 42) {
      EXPECT_EQ(run.attr(7, c), 0x11) << "column " << c;
    }
  }
  EXPECT_EQ(run.attr(7, 32), 0x1F);  // the panel's blank, untouched
}

TEST_F(TitleAndFont, EightDownsComeBackAndIssueEightFontLines) {
  LUMO_NEED_MAGAZINE();
  show_title(run.viewer);
  for (int i = 0; i < 8; ++i) run.then_press(keys::kDown);
  run.then_press(keys::kEnter);
  EXPECT_TRUE(choose());
  const std::vector<std::string> lines = font_commands();
  ASSERT_EQ(lines.size(), 9u);  // the first step's, then one per Down
  EXPECT_EQ(lines.front(), "fon.com med >nul");
  EXPECT_EQ(lines.back(), "fon.com med >nul");
  EXPECT_EQ(run.row(7, 35, 44), " MEDIEVAL ");
}

TEST_F(TitleAndFont, OtherKeysChangeNothingAndEnterLeavesWithTheFontLastLoaded) {
  LUMO_NEED_MAGAZINE();
  show_title(run.viewer);
  // Lets one wait pass without a key, so the picture below is taken at a later wait.
  run.then([](ViewerRun&) {});
  Display before;
  std::size_t commands_before = 0;
  run.then([&](ViewerRun& r) {
    before = r.display();
    commands_before = r.commands().size();
    // All seven keys are queued at once. The next action runs only when the queue is empty again,
    // so by then the chooser has taken each of them.
    for (const Key key : {keys::printable('a'), keys::kEscape, keys::function(1), keys::kLeft,
                          keys::kRight, keys::kSpace, keys::function(5)}) {
      r.press(key);
    }
  });
  run.then([&](ViewerRun& r) {
    EXPECT_EQ(r.display().dump(), before.dump());
    EXPECT_EQ(r.commands().size(), commands_before);
    r.press(keys::kEnter);
  });
  EXPECT_TRUE(choose());
  ASSERT_TRUE(fonts_unpacked(run)) << "the issue carries its fonts";
  EXPECT_EQ(run.display().font_name(), "med");
}

}  // namespace
}  // namespace lumo::test
