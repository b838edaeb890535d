// The section menus: drawing, the highlight and description, the dispatch
// tables with the command lines they issue, and bad list files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/failure.h"
#include "tests/menus/viewer_fixture.h"

namespace lumo::test {
namespace {

constexpr std::uint8_t kBarAttr = 0x4F;   // 15 on 4
constexpr std::uint8_t kItemAttr = 0x07;  // 7 on 0
constexpr std::uint8_t kNoteAttr = 0x0F;  // 15 on 0
constexpr std::uint8_t kRuleEnd = 0xFE;   // the block at column 1 of a rule line

// The column print_centred gives a text of this length.
int centred_column(std::size_t length) {
  // Length 14 gives 38 - 4.67 = 33.33, so column 33; length 60 gives column 18. Thirds never land
  // on a half, so the rounding has no ties to settle.
  return static_cast<int>(std::nearbyint(38.0 - static_cast<double>(length) / 3.0));
}

// What the frame looks like when the next screen starts: open (rules on
// rows 6 and 18), closed (one rule on row 12), or the closed frame's window
// cleared before a music module.
enum class Frame { open, closed, cleared };

// Adds the two frame checks to the viewer fixture. Both answer no for the cleared frame, since the
// rule on row 12 is blank there too.
class MenuTest : public ViewerFixture {
 protected:
  // Whether the frame is open (rules on rows 6 and 18) or closed (one rule on row 12).
  bool frame_open() const { return display().at(6, 1).ch == kRuleEnd && display().at(18, 1).ch == kRuleEnd; }
  bool frame_closed() const {
    // Rows 6 and 18 must be blank as well, so a frame caught with both kinds of rule does not
    // count as closed.
    return display().at(12, 1).ch == kRuleEnd && display().at(6, 1).ch == ' ' &&
           display().at(18, 1).ch == ' ';
  }
};

// The script holds no keys, so the run breaks off with ScriptEnded at the menu's first wait, and
// the checks see the screen as drawn before any key.
TEST_F(MenuTest, Menu1IsDrawnWithItsFirstEntryHighlighted) {
  write_menus();
  EXPECT_THROW(run_until(ScreenId::enter_menu1, {}), ScriptEnded);
  ASSERT_EQ(key_waits().size(), 1u);
  expect_screen(key_wait_screen(0), "menus_menu1_drawn");

  const std::string first = " Main entry 1 ";
  // The text has 14 characters with its padding, so it covers columns 33 to 46, and the bar must
  // not reach 32 or 47.
  const int column = centred_column(first.size());
  EXPECT_EQ(display().row_text(8, column, column + 13), first);
  EXPECT_EQ(attr(8, column), kBarAttr);
  EXPECT_EQ(attr(8, column + 13), kBarAttr);
  EXPECT_NE(attr(8, column + 14), kBarAttr) << "the bar is the padded text, no wider";
  EXPECT_NE(attr(8, column - 1), kBarAttr);
  // Entries 2 to 8 have the same length as the first and so share its column; only their colour
  // differs.
  for (int row = 9; row <= 15; ++row) {
    const std::string text = " Main entry " + std::to_string(row - 7) + " ";
    EXPECT_EQ(display().row_text(row, column, column + 13), text) << row;
    EXPECT_EQ(attr(row, column), kItemAttr) << row;
  }
  const std::string note = "Main note 1";
  // Eleven characters give column 34, so the note ends at column 44.
  EXPECT_EQ(display().row_text(19, centred_column(note.size()), centred_column(note.size()) + 10), note);
  EXPECT_EQ(attr(19, centred_column(note.size())), kNoteAttr);
  // The text window lies between the rules on rows 6 and 18.
  EXPECT_EQ(rt().window_top(), 7);
  EXPECT_EQ(rt().window_bottom(), 17);
  EXPECT_EQ(rt().colour_foreground(), 7);
  EXPECT_EQ(command_log(), (std::vector<std::string>{"type logo.ans"}));
}

// A new description is preceded by 39 blanks, centred like other text, and so does not wipe a
// longer one completely. The test holds the drawing to exactly that.
TEST_F(MenuTest, DownMovesTheBarAndALongDescriptionKeepsItsOuterPart) {
  std::vector<std::string> items = menu_items("Main");
  const std::string long_note(60, 'L');  // columns 18 to 77
  // The list has the eight entries first and then their eight descriptions, so item 8 belongs to
  // row 8 and item 9 to row 9.
  items[8] = long_note;
  items[9] = "Short";
  write_list("mag1.dat", items);
  script({keys::kDown});
  EXPECT_THROW(run_until(ScreenId::menu1_setup, {}), ScriptEnded);
  ASSERT_EQ(key_waits().size(), 2u);
  expect_screen(key_wait_screen(1), "menus_menu1_second_entry");

  EXPECT_EQ(state().current_item, 9);
  const int column = centred_column(14);
  EXPECT_EQ(attr(8, column), kItemAttr);
  EXPECT_EQ(attr(9, column), kBarAttr);
  // The 39 blanks cover columns 25 to 63 only.
  EXPECT_EQ(display().row_text(19, 18, 24), std::string(7, 'L'));
  // The old note reaches column 77 and the blanks end at 63, which leaves 14 letters standing on
  // the right.
  EXPECT_EQ(display().row_text(19, 64, 77), std::string(14, 'L'));
  EXPECT_EQ(display().row_text(19, 25, 35), std::string(11, ' '));
  // Five characters give column 36. With the 11 blanks before it and the 23 after it this makes up
  // the 39 columns that were cleared.
  EXPECT_EQ(display().row_text(19, 36, 40), "Short");
  EXPECT_EQ(display().row_text(19, 41, 63), std::string(23, ' '));
}

// Compares the screen at each wait, and also its generation, which tells a screen left alone from
// one drawn again with the same content.
TEST_F(MenuTest, TheEndsAndOtherKeysChangeAndDrawNothing) {
  write_menus();
  // At row 8: Up and keys without meaning (F1 too: its hot key is not on
  // before the extraction screen); then down to row 15 and Down again.
  script({keys::kUp, keys::kEscape, keys::printable('x'), keys::function(1), keys::function(5),
          keys::kSpace});
  script_repeat(keys::kDown, 7);
  script({keys::kDown, Key{0, scan::kPageDown}});
  EXPECT_THROW(run_until(ScreenId::menu1_setup, {}), ScriptEnded);
  // One wait before the first key and one after each of the 6 + 7 + 2 keys.
  ASSERT_EQ(key_waits().size(), 16u);
  for (std::size_t k = 1; k <= 6; ++k) {
    EXPECT_EQ(key_waits()[k], key_waits()[0]) << "key " << k;
    EXPECT_EQ(key_wait_generations()[k], key_wait_generations()[0]) << "key " << k;
  }
  // Wait 13 follows the seventh Down, with the bar on row 15; the two keys after it must change
  // nothing.
  for (std::size_t k = 14; k <= 15; ++k) {
    EXPECT_EQ(key_waits()[k], key_waits()[13]) << "key " << k;
    EXPECT_EQ(key_wait_generations()[k], key_wait_generations()[13]) << "key " << k;
  }
  EXPECT_EQ(state().current_item, 15);
  EXPECT_EQ(attr(15, centred_column(14)), kBarAttr);
  EXPECT_EQ(row(19), std::string(centred_column(11) - 1, ' ') + "Main note 8");
}

// Two steps down and one up end on row 9.
TEST_F(MenuTest, UpMovesBackAndRedrawsTheDescription) {
  write_menus();
  script({keys::kDown, keys::kDown, keys::kUp});
  EXPECT_THROW(run_until(ScreenId::menu1_setup, {}), ScriptEnded);
  ASSERT_EQ(key_waits().size(), 4u);
  EXPECT_EQ(state().current_item, 9);
  EXPECT_EQ(attr(9, centred_column(14)), kBarAttr);
  EXPECT_EQ(attr(10, centred_column(14)), kItemAttr);
  EXPECT_EQ(row(19), std::string(centred_column(11) - 1, ' ') + "Main note 2");
  // The whole screen must match the one shown at row 9 on the way down, so the way back leaves no
  // traces of row 10.
  EXPECT_EQ(key_waits()[3], key_waits()[1]);
}

// Each row of each menu: where it leads, what it hands on, which command
// lines it issues and whether the frame is open when the next screen starts.
struct DispatchCase {
  const char* name;
  // The screen to run; for the second menu, submenu picks which of its two variants it shows.
  ScreenId menu;
  float submenu;
  // Presses of Down before Enter; the chosen row is 8 + downs.
  int downs;
  ScreenId next;
  const char* article;  // expected article_file, "" for none
  // The exact command lines in order; an empty list means that the row issues none.
  std::vector<std::string> commands;
  Frame frame;
  // Expected value after the choice; it is set to 0 before each case, so a 1 was set by the row
  // itself.
  float skip_gigs_art;
};

// Runs a single screen per case and checks everything the choice leaves behind: next screen,
// article name, commands, frame, and the two numbers later screens read.
TEST_F(MenuTest, EveryRowOfEveryMenuLeadsWhereItsTableSays) {
  const DispatchCase kCases[] = {
      {"menu1 row 8", ScreenId::menu1_setup, 0, 0, ScreenId::first_pager, "I.dat", {}, Frame::open, 0},
      {"menu1 row 9", ScreenId::menu1_setup, 0, 1, ScreenId::first_pager, "II.dat", {}, Frame::closed, 0},
      {"menu1 row 10", ScreenId::menu1_setup, 0, 2, ScreenId::first_pager, "III.dat", {}, Frame::open, 0},
      {"menu1 row 11", ScreenId::menu1_setup, 0, 3, ScreenId::first_pager, "IV.dat", {}, Frame::open, 0},
      {"menu1 row 12", ScreenId::menu1_setup, 0, 4, ScreenId::enter_section2, "", {}, Frame::closed, 0},
      {"menu1 row 13", ScreenId::menu1_setup, 0, 5, ScreenId::enter_section2, "", {}, Frame::closed, 0},
      {"menu1 row 14", ScreenId::menu1_setup, 0, 6, ScreenId::first_pager, "vII.DAT", {}, Frame::open, 0},
      {"menu1 row 15", ScreenId::menu1_setup, 0, 7, ScreenId::exit_sequence, "", {}, Frame::closed, 0},
      {"articles row 8", ScreenId::menu2_setup, 12, 0, ScreenId::second_pager, "arI.dat", {}, Frame::open, 0},
      {"articles row 9", ScreenId::menu2_setup, 12, 1, ScreenId::second_pager, "arII.dat", {}, Frame::open, 0},
      {"articles row 10", ScreenId::menu2_setup, 12, 2, ScreenId::second_pager, "arIII.dat", {}, Frame::open, 0},
      {"articles row 11", ScreenId::menu2_setup, 12, 3, ScreenId::second_pager, "arIV.dat", {}, Frame::open, 0},
      {"articles row 12", ScreenId::menu2_setup, 12, 4, ScreenId::second_pager, "arV.dat", {}, Frame::open, 0},
      {"articles row 13", ScreenId::menu2_setup, 12, 5, ScreenId::second_pager, "arvI.dat", {}, Frame::open, 0},
      {"articles row 14", ScreenId::menu2_setup, 12, 6, ScreenId::second_pager, "arVII.dat", {}, Frame::open, 0},
      {"articles row 15", ScreenId::menu2_setup, 12, 7, ScreenId::enter_menu1, "", {"type artik.cls"}, Frame::closed, 0},
      {"extras row 8", ScreenId::menu2_setup, 13, 0, ScreenId::show_extraction, "", {}, Frame::closed, 0},
      {"extras row 9", ScreenId::menu2_setup, 13, 1, ScreenId::second_pager, "artice.dat", {}, Frame::open, 1},
      {"extras row 10", ScreenId::menu2_setup, 13, 2, ScreenId::media_refresh, "", {"bv.exe rv.sac"}, Frame::closed, 0},
      {"extras row 11", ScreenId::menu2_setup, 13, 3, ScreenId::media_refresh, "", {"cp.EXE 1.S3M"}, Frame::cleared, 0},
      {"extras row 12", ScreenId::menu2_setup, 13, 4, ScreenId::media_refresh, "", {"cp.EXE 2.S3M"}, Frame::cleared, 0},
      {"extras row 13", ScreenId::menu2_setup, 13, 5, ScreenId::media_refresh, "", {"cp.EXE 3.S3M"}, Frame::cleared, 0},
      {"extras row 14", ScreenId::menu2_setup, 13, 6, ScreenId::media_refresh, "", {"pv.exe 1.gif"}, Frame::closed, 0},
      {"extras row 15", ScreenId::menu2_setup, 13, 7, ScreenId::enter_menu1, "", {"type ansi.cls"}, Frame::closed, 0},
  };
  write_menus();
  for (const DispatchCase& c : kCases) {
    SCOPED_TRACE(c.name);
    clear_log();
    // The case before may have left the frame closed or cleared, and a menu expects to start with
    // it open.
    open_frame(viewer());
    state().submenu = c.submenu;
    state().article_file.clear();
    state().skip_gigs_art = 0;
    script_repeat(keys::kDown, c.downs);
    // The last key ends the wait after the picture viewer (and stays queued);
    // other rows leave it unused.
    script({keys::kEnter, keys::printable('k')});
    // Returns after the menu itself, so the log holds the row's own commands and none of the next
    // screen's.
    const ScreenId next = run_screen(c.menu);
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(state().article_file, c.article);
    EXPECT_EQ(command_log(), c.commands);
    // For the cleared frame both of these checks expect false; the row loop below then proves the
    // window blank.
    EXPECT_EQ(frame_open(), c.frame == Frame::open);
    EXPECT_EQ(frame_closed(), c.frame == Frame::closed);
    if (c.frame == Frame::cleared) {
      for (int row = 9; row <= 17; ++row) EXPECT_EQ(row_of(display().text(), row), std::string(80, ' ')) << row;
    }
    EXPECT_EQ(state().skip_gigs_art, c.skip_gigs_art);
    EXPECT_EQ(state().current_item, 8 + c.downs);
    // Rows 12 and 13 of the first menu hand on their own row number, and the second menu uses it
    // to choose its variant: 12 for the articles, 13 for the extras.
    if (c.menu == ScreenId::menu1_setup && c.next == ScreenId::enter_section2) {
      EXPECT_EQ(state().submenu, 8 + c.downs);
    } else {
      EXPECT_EQ(state().submenu, c.submenu);
    }
    // True for the picture viewer's row alone. In other cases the spare key is still in the script
    // and has not reached the keyboard.
    const bool waited_for_key = c.commands == std::vector<std::string>{"bv.exe rv.sac"};
    EXPECT_EQ(machine().keyboard.has_key(), waited_for_key) << "the key that ends the wait stays queued";
    // Both places must be emptied, the keyboard and the script, or a key left over would act in
    // the next case.
    machine().keyboard.clear();
    clear_script();
  }
}

// The same screen is run for both variants, and the first entry's text shows which list was read.
TEST_F(MenuTest, Menu2ReadsItsVariantsListFile) {
  struct Case {
    float submenu;
    const char* first_entry;
  };
  constexpr Case kCases[] = {{12, " Articles entry 1 "}, {13, " Extras entry 1 "}};
  write_menus();
  for (const Case& c : kCases) {
    state().submenu = c.submenu;
    EXPECT_THROW(run_until(ScreenId::menu2_setup, {}), ScriptEnded);
    // The two entries differ in length and so in column: 18 characters give 32, 16 give 33.
    EXPECT_EQ(trimmed(display().row_text(8, centred_column(std::string(c.first_entry).size()))),
              trimmed(c.first_entry));
  }
}

struct EntryCase {
  const char* name;
  ScreenId screen;
  float submenu;
  std::vector<std::string> commands;
  ScreenId next;
};

// Runs each step between the menus alone, with the frame closed beforehand, so an open frame
// afterwards is the step's own work.
TEST_F(MenuTest, TheStepsIntoAndBetweenTheMenusTypeTheirArt) {
  const EntryCase kCases[] = {
      {"enter_menu1", ScreenId::enter_menu1, 0, {"type logo.ans"}, ScreenId::menu1_setup},
      {"section two, articles", ScreenId::enter_section2, 12, {"type logo.cls", "type artik.ans"},
       ScreenId::menu2_setup},
      {"section two, extras", ScreenId::enter_section2, 13, {"type logo.cls", "type ansi.ans"},
       ScreenId::menu2_setup},
      {"media_refresh", ScreenId::media_refresh, 13, {"type backg.ans", "type ansi.ans"},
       ScreenId::menu2_setup},
  };
  for (const EntryCase& c : kCases) {
    SCOPED_TRACE(c.name);
    clear_log();
    close_frame(viewer());
    state().submenu = c.submenu;
    EXPECT_EQ(run_screen(c.screen), c.next);
    EXPECT_EQ(command_log(), c.commands);
    EXPECT_TRUE(frame_open());
    EXPECT_EQ(rt().window_top(), 7);
    EXPECT_EQ(rt().window_bottom(), 17);
  }
}

// Marks column 80 of every row and calls the step directly, so a mark that is gone was wiped by
// the step.
TEST_F(MenuTest, MediaRefreshClearsRowsOneTo24AndKeepsRow25) {
  for (int row = 1; row <= 25; ++row) machine().display.put(row, 80, 'Z', 0x1E);
  state().submenu = 13;
  EXPECT_EQ(media_refresh(viewer()), ScreenId::menu2_setup);
  // The frame opens again from row 6 down, so the rows above it show the clearing.
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(display().at(row, 80).ch, ' ') << row;
  EXPECT_EQ(display().at(25, 80), (Cell{'Z', 0x1E}));
}

// The key that ends the wait is not swallowed: the menu, once redrawn, reads it as its first key.
// The cases follow one such key through to the row it finally chooses.
TEST_F(MenuTest, TheKeyThatEndsThePictureViewersWaitReachesTheRedrawnMenu) {
  struct Case {
    const char* name;
    // In the first case a single Enter both ends the wait and chooses row 8. In the second, Down
    // ends the wait and then moves the bar to row 9, which Enter chooses.
    std::vector<Key> keys;  // after choosing row 10
    ScreenId reached;
    const char* article;
  };
  const Case kCases[] = {
      {"Enter chooses row 8 at once", {keys::kEnter}, ScreenId::show_extraction, ""},
      {"Down moves the bar", {keys::kDown, keys::kEnter}, ScreenId::second_pager, "artice.dat"},
      {"Shift queues nothing", {kShiftOnly, keys::kDown, keys::kEnter}, ScreenId::second_pager,
       "artice.dat"},
  };
  write_menus();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    clear_log();
    state().submenu = 13;
    state().article_file.clear();
    // Two steps down from row 8 and Enter choose row 10, the picture viewer.
    script({keys::kDown, keys::kDown, keys::kEnter});
    for (const Key& key : c.keys) script({key});
    // The run passes through media_refresh and the menu a second time, and stops at whichever of
    // the two named screens comes first.
    EXPECT_EQ(run_until(ScreenId::menu2_setup, {ScreenId::show_extraction, ScreenId::second_pager}),
              c.reached);
    EXPECT_EQ(state().article_file, c.article);
    // One viewer line only, followed by the art of the redraw; a second one would mean that row 10
    // had been chosen again.
    EXPECT_EQ(command_log(), (std::vector<std::string>{"bv.exe rv.sac", "type backg.ans", "type ansi.ans"}));
  }
}

// Leaves the menu from row 10, changes its list file, and enters again. Neither the old texts nor
// the old row may survive.
TEST_F(MenuTest, AMenuIsReadAfreshAndStartsOnItsFirstRowEveryTime) {
  write_menus();
  script({keys::kDown, keys::kDown, keys::kEnter});
  EXPECT_EQ(run_screen(ScreenId::menu1_setup), ScreenId::first_pager);
  std::vector<std::string> items = menu_items("Edited");
  write_list("mag1.dat", items);
  // No keys are left in the script, so the second visit ends at its first wait.
  EXPECT_THROW(run_screen(ScreenId::menu1_setup), ScriptEnded);
  EXPECT_EQ(state().current_item, 8);
  const int column = centred_column(16);
  EXPECT_EQ(display().row_text(8, column, column + 15), " Edited entry 1 ");
  EXPECT_EQ(attr(8, column), kBarAttr);
  // Row 10 had the bar when the menu was left; now it must look like any other entry.
  EXPECT_EQ(attr(10, column), kItemAttr);
  EXPECT_EQ(row(19), std::string(centred_column(13) - 1, ' ') + "Edited note 1");
}

// Goes down to the last row, where item 16 is the description, and checks that the surplus does
// not show up there.
TEST_F(MenuTest, AListFileWithMoreThan16ItemsUsesTheFirst16) {
  std::vector<std::string> items = menu_items("Main");
  items.push_back("Seventeen");
  items.push_back("Eighteen, nineteen");
  write_list("mag1.dat", items);
  script_repeat(keys::kDown, 7);
  script({keys::kEnter});
  EXPECT_EQ(run_screen(ScreenId::menu1_setup), ScreenId::exit_sequence);
  // One wait before the first key and one after each of the seven Downs; Enter then leaves the
  // menu.
  ASSERT_EQ(key_waits().size(), 8u);
  EXPECT_NE(key_wait_texts()[7].find("Main note 8"), std::string::npos);
  EXPECT_EQ(key_wait_texts()[7].find("Seventeen"), std::string::npos);
}

TEST_F(MenuTest, AListFilePaddedWithNulBytesShowsItsMenu) {
  // As a DOS editor or converter may leave it: the padding reads as a 17th,
  // empty, item, which the menu never reads.
  std::string bytes;
  for (const std::string& item : menu_items("Main")) bytes += item + "\r\n";
  // The zero bytes follow the line end of the sixteenth item, so the items the menu needs are
  // complete before them.
  write_file("mag1.dat", bytes + std::string(64, '\0'));
  script_repeat(keys::kDown, 7);
  script({keys::kEnter});
  EXPECT_EQ(run_screen(ScreenId::menu1_setup), ScreenId::exit_sequence) << "row 15, the exit entry, not a failure";
  ASSERT_EQ(key_waits().size(), 8u);
  EXPECT_NE(key_wait_texts()[0].find("Main note 1"), std::string::npos);
  EXPECT_NE(key_wait_texts()[7].find("Main note 8"), std::string::npos);
}

TEST_F(MenuTest, ItemsAreCodePage437BytesAndQuotedItemsKeepTheirCommas) {
  std::vector<std::string> items = menu_items("Main");
  // The literal is split after \xE1 because a hex escape runs on over every hex digit, and the
  // letter e would be taken as one.
  items[0] = "\"Gr\x81\xE1" "e, Freunde\"";
  items[8] = "\xC9\xCD\xBB box";
  write_list("mag1.dat", items);
  EXPECT_THROW(run_screen(ScreenId::menu1_setup), ScriptEnded);
  // The quotes are gone, the comma is kept, and the blank on either side is the menu's own
  // padding, which makes 16 characters.
  EXPECT_EQ(state().item_text[0], " Gr\x81\xE1" "e, Freunde ");
  const std::string first = state().item_text[0];
  const int column = centred_column(first.size());
  // The padding, G and r come first, so the first byte above 127 stands three columns after the
  // start.
  EXPECT_EQ(display().at(8, column + 3).ch, 0x81);
  EXPECT_EQ(display().at(8, column + 4).ch, 0xE1);
  // Seven characters give 38 - 2.33 = 35.67, so column 36; the box corner must be there as its
  // plain byte.
  EXPECT_EQ(display().at(19, centred_column(7)).ch, 0xC9);
}

// Runs the menu with no error trap set, so the Failure comes out to the test, which can compare
// its message.
TEST_F(MenuTest, AMissingOrShortListFileFails) {
  struct Case {
    const char* name;
    int items;  // -1: no file
    const char* message;
  };
  constexpr Case kCases[] = {
      {"missing", -1, failure_text::kFileNotFound},
      {"empty", 0, failure_text::kInputPastEnd},
      {"15 items", 15, failure_text::kInputPastEnd},
  };
  for (const Case& c : kCases) {
    reset();
    SCOPED_TRACE(c.name);
    if (c.items >= 0) {
      std::vector<std::string> items = menu_items("Main");
      // Cuts the list from its end, so with 15 items only the last description is missing, and
      // that alone makes the menu fail.
      items.resize(static_cast<std::size_t>(c.items));
      write_list("mag1.dat", items);
    }
    try {
      run_screen(ScreenId::menu1_setup);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message(), c.message);
    }
    // The list is read in full before the first wait, so a bad file never shows a menu that can be
    // used.
    EXPECT_TRUE(key_waits().empty()) << "the menu never waits";
  }
}

}  // namespace
}  // namespace lumo::test
