// The article pager: pages, colours, the keys at a page break, the header
// art of row 9, and bad articles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/failure.h"
#include "tests/menus/viewer_fixture.h"

namespace lumo::test {
namespace {

// Each test writes an article, queues its keys, then runs a pager through page() and compares the
// screens recorded at the key waits. The keys must be queued before the run: a wait that finds
// neither a pressed key nor a scripted one throws ScriptEnded.
class PagerTest : public ViewerFixture {
 protected:
  // Starts a pager as its menu does: the frame open (except for the first
  // pager's row 9, whose entry opens it), the menu row in current_item.
  ScreenId page(ScreenId pager, const std::string& file, float menu_row = 8) {
    if (!(pager == ScreenId::first_pager && menu_row == 9)) open_frame(viewer());
    state().current_item = menu_row;
    state().article_file = file;
    return run_screen(pager);
  }

  // Rows 7 to 16 of a screen text, trailing blanks removed.
  static std::vector<std::string> text_rows(const std::string& screen, int from = 7, int to = 16) {
    // With the default rows the result has ten entries, entry 0 being row 7, so it compares
    // directly with page_items().
    std::vector<std::string> rows;
    for (int r = from; r <= to; ++r) rows.push_back(trimmed(row_of(screen, r)));
    return rows;
  }

  // The ten items of page k of a numbered article.
  static std::vector<std::string> page_items(int k) {
    // Pages count from 1: page 2 gives n from 11 to 20.
    std::vector<std::string> items;
    for (int n = (k - 1) * 10 + 1; n <= k * 10; ++n) items.push_back(item_name(n));
    return items;
  }

  // Whether a text appears on any screen seen at a pause or a key wait.
  bool ever_shown(const std::string& text) const {
    // Pauses are recorded only after record_pauses(true); without it this searches the key waits
    // alone. Item names are padded to three digits, so a search for "Item 001" does not match
    // "Item 010".
    for (const std::string& screen : pause_texts())
      if (screen.find(text) != std::string::npos) return true;
    for (const std::string& screen : key_wait_texts())
      if (screen.find(text) != std::string::npos) return true;
    return false;
  }

  static void expect_fading_colours(const std::string& dump) {
    // The attribute half of a dump: line 27 on is row 1's attributes.
    constexpr std::uint8_t kRowColours[] = {0x08, 0x07, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x07, 0x08};
    for (int r = 7; r <= 16; ++r) {
      const std::string attrs = row_of(dump, 26 + r);
      // std::stoi throws on an empty string, so a short row must stop the check here. The
      // assertion returns from this helper only; the calling test goes on.
      ASSERT_GE(attrs.size(), 2u);
      EXPECT_EQ(std::stoi(attrs.substr(0, 2), nullptr, 16), kRowColours[r - 7]) << "row " << r;
    }
  }
};

TEST_F(PagerTest, PageOneIsWrittenDownFromRow7) {
  write_file("I.dat", numbered_article(25));
  script({keys::kEnter});
  EXPECT_EQ(page(ScreenId::first_pager, "I.dat"), ScreenId::menu1_setup);
  ASSERT_EQ(key_waits().size(), 1u);
  expect_screen(key_wait_screen(0), "menus_pager_page1");
  EXPECT_EQ(text_rows(key_wait_texts()[0]), page_items(1));
  EXPECT_EQ(trimmed(row_of(key_wait_texts()[0], 17)), "");
  expect_fading_colours(key_waits()[0]);
  EXPECT_NE(key_waits()[0].find("cursor 17 1"), std::string::npos);
  EXPECT_TRUE(command_log().empty()) << "no header art, nothing to restore";
  EXPECT_THROW(rt().file_position(1), Failure) << "Enter closes the article's channel";
}

TEST_F(PagerTest, PageTwoScrollsInWithTheSameFadingColours) {
  write_file("I.dat", numbered_article(25));
  script({keys::kDown, keys::kEnter});
  EXPECT_EQ(page(ScreenId::first_pager, "I.dat"), ScreenId::menu1_setup);
  ASSERT_EQ(key_waits().size(), 2u);
  expect_screen(key_wait_screen(1), "menus_pager_page2");
  EXPECT_EQ(text_rows(key_wait_texts()[1]), page_items(2));
  EXPECT_EQ(trimmed(row_of(key_wait_texts()[1], 17)), "");
  expect_fading_colours(key_waits()[1]);
  // page() had put the menu row, 8, in this same field, so the 2 can only come from the pager.
  EXPECT_EQ(state().current_item, 2) << "the page number";
}

TEST_F(PagerTest, UpFromPageTwoScrollsPageOneInAgain) {
  write_file("I.dat", numbered_article(25));
  // Must come before the run: the half-scrolled screens checked below exist only at pauses, not at
  // key waits.
  record_pauses(true);
  script({keys::kDown, keys::kUp, keys::kEnter});
  EXPECT_EQ(page(ScreenId::first_pager, "I.dat"), ScreenId::menu1_setup);
  ASSERT_EQ(key_waits().size(), 3u);
  EXPECT_EQ(text_rows(key_wait_texts()[2]), page_items(1));
  expect_fading_colours(key_waits()[2]);
  EXPECT_EQ(state().current_item, 1);
  // While page 1 comes back, page 2 climbs away above it: after its first
  // item, rows 7 to 15 still hold items 12 to 20.
  bool scrolled_in = false;
  // Without a pause between the two waits the loop below would have nothing to look at.
  ASSERT_GT(key_wait_pauses()[2], key_wait_pauses()[1]) << "the pager pauses before each item";
  // Each entry is the number of pauses recorded before that wait, so this half-open range covers
  // exactly the pauses between page 2's break and page 1's return.
  for (std::size_t k = key_wait_pauses()[1]; k < key_wait_pauses()[2]; ++k) {
    const std::vector<std::string> rows = text_rows(pause_texts()[k]);
    // One item into the scroll, item 11 has left the window: row 7 holds item 12 and row 16 holds
    // item 1.
    if (rows.front() == item_name(12) && rows.back() == item_name(1)) scrolled_in = true;
  }
  EXPECT_TRUE(scrolled_in);
}

TEST_F(PagerTest, ShortArticlesNeverShowTheirLastItem) {
  struct Case {
    int items;
    std::vector<Key> keys;
    std::size_t key_waits;
  };
  // With ten items the tenth reaches the end, so no break comes and no key is needed. With eleven,
  // the break follows item 10; Down then meets item 11, which ends the article without a second
  // wait.
  const Case kCases[] = {
      {1, {}, 0},
      {2, {}, 0},
      {5, {}, 0},
      {10, {}, 0},
      {11, {keys::kDown}, 1},
      {11, {keys::kUp, keys::kEnter}, 2},
  };
  for (const Case& c : kCases) {
    // The recorded screens pile up over a test, so without a fresh fixture ever_shown() would find
    // items drawn by an earlier case.
    reset();
    SCOPED_TRACE(std::to_string(c.items) + " items");
    write_file("I.dat", numbered_article(c.items));
    record_pauses(true);
    // script() takes an initializer list, which a vector does not convert to, so the keys are
    // added one by one.
    for (const Key& key : c.keys) script({key});
    EXPECT_EQ(page(ScreenId::first_pager, "I.dat"), ScreenId::menu1_setup);
    EXPECT_EQ(key_waits().size(), c.key_waits);
    for (int n = 1; n < c.items && n <= 10; ++n) EXPECT_TRUE(ever_shown(item_name(n))) << n;
    EXPECT_FALSE(ever_shown(item_name(c.items))) << "the item that reaches the end";
    if (c.key_waits == 2) {
      // Whole dumps are compared, so the colours and the cursor must match as well as the text.
      EXPECT_EQ(key_waits()[1], key_waits()[0]) << "Up on page 1 changes nothing";
    }
    EXPECT_THROW(rt().file_position(1), Failure) << "the channel is closed";
  }
}

TEST_F(PagerTest, AnArticlePaddedWithNulBytesEndsAfterItsLastItem) {
  // The padding reads as one more, empty, item: that one reaches the end and
  // is not shown, so the article's last line is, and the pager leaves as at
  // any article's end.
  write_file("I.dat", numbered_article(12) + std::string(100, '\0'));
  // Item 12 is drawn after the only break and the pager leaves without another wait, so it can be
  // seen only in a pause's screen.
  record_pauses(true);
  script({keys::kDown});
  EXPECT_EQ(page(ScreenId::first_pager, "I.dat"), ScreenId::menu1_setup);
  EXPECT_EQ(key_waits().size(), 1u);
  EXPECT_TRUE(ever_shown(item_name(11)));
  EXPECT_TRUE(ever_shown(item_name(12)));
  EXPECT_THROW(rt().file_position(1), Failure) << "the channel is closed";
}

TEST_F(PagerTest, DownDownUpUpComesBackToTheFirstPage) {
  // 31 items let page 3 end in a break: item 30 is not the last. With 25 the article would end
  // partway through page 3.
  write_file("I.dat", numbered_article(31));
  script({keys::kDown, keys::kDown, keys::kUp, keys::kUp, keys::kEnter});
  EXPECT_EQ(page(ScreenId::first_pager, "I.dat"), ScreenId::menu1_setup);
  ASSERT_EQ(key_waits().size(), 5u);
  const int kPages[] = {1, 2, 3, 2, 1};
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(text_rows(key_wait_texts()[k]), page_items(kPages[k])) << k;
  EXPECT_EQ(text_rows(key_wait_texts()[4]), text_rows(key_wait_texts()[0]));
  EXPECT_EQ(state().current_item, 1);
}

TEST_F(PagerTest, OtherKeysAtABreakAreIgnored) {
  write_file("I.dat", numbered_article(25));
  script({keys::kEscape, keys::kSpace, Key{0, scan::kPageDown}, Key{0, scan::kPageUp}, keys::printable('q'),
          keys::function(1), keys::kDown, keys::kEnter});
  EXPECT_EQ(page(ScreenId::first_pager, "I.dat"), ScreenId::menu1_setup);
  ASSERT_EQ(key_waits().size(), 8u);
  // Wait 0 is answered by Escape and wait 5 by the function key, so waits 1 to 6 each follow an
  // ignored key. Down answers wait 6, and wait 7 shows page 2.
  for (std::size_t k = 1; k <= 6; ++k) EXPECT_EQ(key_waits()[k], key_waits()[0]) << k;
  EXPECT_EQ(text_rows(key_wait_texts()[7]), page_items(2));
}

TEST_F(PagerTest, KeysPressedWhileAPageScrollsInTurnPagesAtTheNextBreaks) {
  write_file("I.dat", numbered_article(45));
  // These go straight into the keyboard, not the script, so the breaks of pages 1 and 2 find a key
  // ready and record no wait. The first recorded wait is therefore page 3's.
  machine().keyboard.press(keys::kDown);
  machine().keyboard.press(keys::kDown);
  script({keys::kEnter});
  EXPECT_EQ(page(ScreenId::first_pager, "I.dat"), ScreenId::menu1_setup);
  ASSERT_EQ(key_waits().size(), 1u);
  EXPECT_EQ(text_rows(key_wait_texts()[0]), page_items(3));
}

TEST_F(PagerTest, CommasSplitALineAndEmptyLinesAreItems) {
  std::string article = "Alpha, Beta\r\n\r\nGamma\r\n";
  for (int k = 1; k <= 6; ++k) article += "Filler " + std::to_string(k) + "\r\n";
  // The commas and the empty line make four items and the fillers six more, so this is the
  // eleventh: it lets the break come after the tenth and is not shown itself.
  article += "The end\r\n";
  write_file("I.dat", article);
  script({keys::kDown});
  EXPECT_EQ(page(ScreenId::first_pager, "I.dat"), ScreenId::menu1_setup);
  ASSERT_EQ(key_waits().size(), 1u) << "ten items: a break after them";
  // text_rows() trims trailing blanks only, so "Beta" also checks that the blank after the comma
  // is dropped.
  const std::vector<std::string> want = {"Alpha",    "Beta",     "",         "Gamma",    "Filler 1",
                                         "Filler 2", "Filler 3", "Filler 4", "Filler 5", "Filler 6"};
  EXPECT_EQ(text_rows(key_wait_texts()[0]), want);
}

// The reader drops the NUL after the leading tabs are gone, so the tab
// behind it stays and the print rules take the text to column 9.
TEST_F(PagerTest, ANulThenATabShowTheTextAtColumn9) {
  // The explicit length of 8 keeps the leading NUL; built from the literal alone, the string would
  // end there and be empty.
  std::string article = std::string("\0\ttext\r\n", 8);
  for (int k = 2; k <= 11; ++k) article += item_name(k) + "\r\n";
  write_file("I.dat", article);
  script({keys::kEnter});
  EXPECT_EQ(page(ScreenId::first_pager, "I.dat"), ScreenId::menu1_setup);
  ASSERT_EQ(key_waits().size(), 1u);
  // The row is taken untrimmed: eight blanks, then the text in columns 9 to 12.
  EXPECT_EQ(row_of(key_wait_texts()[0], 7).substr(0, 12), "        text");
}

TEST_F(PagerTest, ALongItemRunsOnButCountsAsOne) {
  // On an 80-column screen 100 characters fill one row and put 20 on the next. The full row
  // scrolls off, leaving the 20 in row 7.
  std::string article = std::string(100, 'X') + "\r\n";
  for (int k = 2; k <= 11; ++k) article += item_name(k) + "\r\n";
  write_file("I.dat", article);
  script({keys::kEnter});
  EXPECT_EQ(page(ScreenId::first_pager, "I.dat"), ScreenId::menu1_setup);
  ASSERT_EQ(key_waits().size(), 1u) << "the break comes after ten items, not ten rows";
  // Eleven rows were written: the window scrolled once more.
  std::vector<std::string> want = {std::string(20, 'X')};
  for (int k = 2; k <= 10; ++k) want.push_back(item_name(k));
  EXPECT_EQ(text_rows(key_wait_texts()[0]), want);
}

TEST_F(PagerTest, MoreThanTwentyPages) {
  // Page 24 ends with item 240, so with 265 items no break in this test is near the article's end.
  write_file("I.dat", numbered_article(265));
  script_repeat(keys::kDown, 23);  // to page 24
  script({keys::kUp, keys::kUp, keys::kUp, keys::kDown, keys::kEnter});
  EXPECT_EQ(page(ScreenId::first_pager, "I.dat"), ScreenId::menu1_setup);
  // 23 Downs and the five keys after them: one wait for each key.
  ASSERT_EQ(key_waits().size(), 28u);
  for (std::size_t k = 0; k <= 23; ++k)
    EXPECT_EQ(text_rows(key_wait_texts()[k]), page_items(static_cast<int>(k) + 1)) << "page " << k + 1;
  // Up works past page 20 too (the pager records every break).
  const int kThen[] = {23, 22, 21, 22};
  // Waits 24 to 27 follow the three Ups and the Down from page 24; Enter then leaves from page 22.
  for (std::size_t k = 0; k < 4; ++k)
    EXPECT_EQ(text_rows(key_wait_texts()[24 + k]), page_items(kThen[k])) << "key wait " << 24 + k;
  EXPECT_EQ(state().current_item, 22);
}

// The row-9 header art and what leaving restores.
struct ArtCase {
  const char* name;
  ScreenId pager;
  float menu_row;
  float skip_gigs_art;
  // The exact commands in order; the comparison is verbatim, so the leading blank in " type
  // artik.ans" counts.
  std::vector<std::string> commands;
  ScreenId next;
  float current_item_after;  // the page number, or 8 set by the second pager's leaving
};

TEST_F(PagerTest, HeaderArtOfRow9AndItsRestoring) {
  const ArtCase kCases[] = {
      {"first pager, row 8", ScreenId::first_pager, 8, 0, {}, ScreenId::menu1_setup, 1},
      {"first pager, row 9",
       ScreenId::first_pager,
       9,
       0,
       {"type logo.cls", "type rep.ans", "type rep.cls", "type logo.ans"},
       ScreenId::menu1_setup,
       1},
      {"second pager, row 9",
       ScreenId::second_pager,
       9,
       0,
       {"type artik.cls", "type gigs.ans", "type artik.cls", " type artik.ans"},
       ScreenId::menu2_setup,
       8},
      {"second pager, row 9, art skipped", ScreenId::second_pager, 9, 1, {}, ScreenId::menu2_setup, 8},
      {"second pager, row 12", ScreenId::second_pager, 12, 0, {}, ScreenId::menu2_setup, 8},
  };
  // Three items end before any break, so no case needs a key.
  write_file("art.dat", numbered_article(3));
  for (const ArtCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The cases share one machine and viewer state without reset(), so the log and both art flags
    // must be set anew for each.
    clear_log();
    state().skip_gigs_art = c.skip_gigs_art;
    state().restore_art = 0;
    EXPECT_EQ(page(c.pager, "art.dat", c.menu_row), c.next);
    EXPECT_EQ(command_log(), c.commands);
    EXPECT_EQ(state().restore_art, 0);
    EXPECT_EQ(state().skip_gigs_art, 0);
    EXPECT_EQ(state().current_item, c.current_item_after);
    EXPECT_EQ(display().at(6, 1).ch, 0xFE) << "leaving opens the frame";
    EXPECT_EQ(rt().window_top(), 7);
  }
}

TEST_F(PagerTest, TheFirstPagerOpensTheFrameAfterItsArtAndMarksItForRestoring) {
  // page() leaves the frame alone for the first pager's row 9, so closing it here means the frame
  // seen below was opened by the pager.
  close_frame(viewer());
  write_file("II.dat", numbered_article(12));
  script({keys::kEnter});
  EXPECT_EQ(page(ScreenId::first_pager, "II.dat", 9), ScreenId::menu1_setup);
  ASSERT_EQ(key_waits().size(), 1u);
  const std::string& screen = key_wait_texts()[0];
  // The square is three bytes in UTF-8, so this takes just the character in column 1.
  EXPECT_EQ(row_of(screen, 6).substr(0, 3), "■");
  EXPECT_EQ(row_of(screen, 18).substr(0, 3), "■");
  EXPECT_EQ(text_rows(screen), page_items(1));
}

TEST_F(PagerTest, ArticeShowsNoArtAndALaterArIIDoes) {
  write_menus();
  write_file("artice.dat", numbered_article(3));
  write_file("arII.dat", numbered_article(3));
  // Extras menu, row 9: artice.dat. Then the article variant, row 9: arII.dat.
  state().submenu = 13;
  script({keys::kDown, keys::kEnter});
  EXPECT_EQ(run_screen(ScreenId::menu2_setup), ScreenId::second_pager);
  EXPECT_EQ(state().skip_gigs_art, 1);
  EXPECT_EQ(state().current_item, 9);
  // Called directly, not through page(), which would overwrite the row and file name the menu has
  // just handed over.
  EXPECT_EQ(second_pager(viewer()), ScreenId::menu2_setup);
  EXPECT_TRUE(command_log().empty());
  // The second half depends on this: a flag left at 1 would suppress the art of arII.dat too.
  EXPECT_EQ(state().skip_gigs_art, 0);

  state().submenu = 12;
  script({keys::kDown, keys::kEnter});
  EXPECT_EQ(run_screen(ScreenId::menu2_setup), ScreenId::second_pager);
  EXPECT_EQ(state().article_file, "arII.dat");
  EXPECT_EQ(second_pager(viewer()), ScreenId::menu2_setup);
  EXPECT_EQ(command_log(), (std::vector<std::string>{"type artik.cls", "type gigs.ans", "type artik.cls",
                                                     " type artik.ans"}));
}

TEST_F(PagerTest, BadArticlesFail) {
  struct Case {
    const char* name;
    const char* bytes;  // nullptr: no file
    const char* message;
    // In the blanks case the text after "Second" keeps that item from reaching the end, so it is
    // shown, and the failure comes on the read after it.
    std::vector<std::string> shown;
  };
  const Case kCases[] = {
      {"missing", nullptr, failure_text::kFileNotFound, {}},
      {"empty", "", failure_text::kInputPastEnd, {}},
      {"blanks after the last item", "First\r\nSecond\r\n   ", failure_text::kInputPastEnd,
       {"First", "Second"}},
  };
  for (const Case& c : kCases) {
    reset();
    SCOPED_TRACE(c.name);
    if (c.bytes != nullptr) write_file("I.dat", c.bytes);
    record_pauses(true);
    try {
      page(ScreenId::first_pager, "I.dat");
      // Reached only if the pager returns normally. No keys are scripted, so stopping at a break
      // would throw ScriptEnded, which the handler below does not name.
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message(), c.message);
    }
    EXPECT_TRUE(key_waits().empty());
    std::vector<std::string> want = c.shown;
    // Padding with empty strings to ten rows makes the comparison check also that nothing was
    // drawn below the shown items.
    want.resize(10);
    EXPECT_EQ(text_rows(display().text()), want);
  }
}

}  // namespace
}  // namespace lumo::test
