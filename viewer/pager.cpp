// The article pager: ten items of an article a page in the text window,
// the first page written downwards, every later page scrolled in from the
// bottom one item at a time; Up, Down and Enter at each page break.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/flow.h"

namespace lumo {
namespace {

constexpr int kArticleChannel = 1;
constexpr int kItemsPerPage = 10;
constexpr float kItemPause = 100;  // fixed, not scaled by delay_factor
constexpr float kGigsArtRow = 9;  // the menu row whose article gets extra header art
constexpr float kFirstMenuRow = 8;
constexpr float kFirstArtRestored = 1;   // restore_art after the first pager's art
constexpr float kSecondArtRestored = 2;  // after the second pager's

// The pager's own memory, kept from one article to the next: it is never
// cleared, but an entry is always written in the current article before it
// is read. Entry k holds the file position at the break after page k, where
// page k + 1 begins.
//
// Positions are recorded at every break, not only at breaks 1 to 20, so Up
// goes back one page on every page from 2 on: the page number and the text
// on screen stay in step, and the channel only ever moves to a position this
// article produced.
struct PagerMemory {
  std::vector<std::int64_t> break_position = std::vector<std::int64_t>(21, 0);  // [0] unused
  std::int64_t seek_target = 0;
};

PagerMemory& memory() {
  static PagerMemory pager_memory;
  return pager_memory;
}

// The colour of an item by its place on the page: each page fades towards
// its upper and lower edge. Items 4 to 8 keep 15 from item 3.
void set_item_colour(Runtime& rt, int item_count) {
  switch (item_count) {
    case 1: rt.set_colour(8); break;
    case 2: rt.set_colour(7); break;
    case 3: rt.set_colour(15); break;
    case 9: rt.set_colour(7); break;
    case 10: rt.set_colour(8); break;
    default: break;
  }
}

void record_break(Viewer& v) {
  const auto page = static_cast<std::size_t>(whole(v.state.current_item));
  std::vector<std::int64_t>& table = memory().break_position;
  if (table.size() <= page) table.resize(page + 1, 0);
  table[page] = v.rt.file_position(kArticleChannel);
}

// Up: the previous page is read again and scrolls in below the text on
// screen, exactly as a page does going forwards.
void go_back_one_page(Viewer& v) {
  PagerMemory& m = memory();
  const int page = whole(v.state.current_item);
  m.seek_target = page == 2 ? 1 : m.break_position[static_cast<std::size_t>(page - 2)];
  v.rt.seek_position(kArticleChannel, m.seek_target);
  v.state.current_item -= 1;
}

enum class BreakOutcome { leave, read_on };

// The page break. Up on page 1 changes nothing: the break starts again,
// records the same position again and goes on waiting.
BreakOutcome await_page_key(Viewer& v, int& item_count) {
  Runtime& rt = v.rt;
  for (;;) {
    item_count = 0;
    record_break(v);
    for (;;) {
      const std::string key_in = rt.poll_key();
      if (key_in == kKeyEnter) {
        rt.close_file(kArticleChannel);
        return BreakOutcome::leave;
      }
      if (key_in == kKeyDown) {
        v.state.current_item += 1;
        return BreakOutcome::read_on;
      }
      if (key_in == kKeyUp) break;
    }
    if (whole(v.state.current_item) > 1) {
      go_back_one_page(v);
      return BreakOutcome::read_on;
    }
  }
}

// The common set-up and the reading loop, until the article is left by
// Enter or by reaching its end (the channel is closed either way). The item whose reading brings the file to its end is never shown, and no
// page break follows it.
void page_through_article(Viewer& v) {
  Runtime& rt = v.rt;
  v.state.current_item = 1;
  rt.set_text_window(kWindowTop, kWindowBottom);
  int item_count = 0;
  rt.open_input(v.state.article_file, kArticleChannel);
  for (;;) {
    if (item_count == kItemsPerPage && await_page_key(v, item_count) == BreakOutcome::leave) return;
    ++item_count;
    busy_pause(v, kItemPause);
    set_item_colour(rt, item_count);
    const std::string article_item = rt.read_item(kArticleChannel);
    if (rt.at_end(kArticleChannel)) {
      rt.close_file(kArticleChannel);
      return;
    }
    rt.print_line(article_item);
  }
}

void enter_first_pager(Viewer& v) {
  if (whole(v.state.current_item) != whole(kGigsArtRow)) return;
  v.state.restore_art = kFirstArtRestored;
  v.rt.run_command("type logo.cls");
  v.rt.run_command("type rep.ans");
  open_frame(v);
}

// Menu 2 has already opened the frame: the art is typed over it.
void enter_second_pager(Viewer& v) {
  if (whole(v.state.skip_gigs_art) == 1) {
    v.state.skip_gigs_art = 0;
    return;
  }
  if (whole(v.state.current_item) != whole(kGigsArtRow)) return;
  v.state.restore_art = kSecondArtRestored;
  v.rt.run_command("type artik.cls");
  v.rt.run_command("type gigs.ans");
}

ScreenId leave_first_article(Viewer& v) {
  close_frame(v);
  if (whole(v.state.restore_art) == whole(kFirstArtRestored)) {
    v.rt.run_command("type rep.cls");
    v.rt.run_command("type logo.ans");
    v.state.restore_art = 0;
  }
  open_frame(v);
  return ScreenId::menu1_setup;
}

ScreenId leave_second_article(Viewer& v) {
  close_frame(v);
  if (whole(v.state.restore_art) == whole(kSecondArtRestored)) {
    v.rt.run_command("type artik.cls");
    v.rt.run_command(" type artik.ans");  // this line begins with a blank
    v.state.restore_art = 0;
  }
  open_frame(v);
  v.state.current_item = kFirstMenuRow;
  return ScreenId::menu2_setup;
}

}  // namespace

ScreenId first_pager(Viewer& v) {
  enter_first_pager(v);
  page_through_article(v);
  return leave_first_article(v);
}

ScreenId second_pager(Viewer& v) {
  enter_second_pager(v);
  page_through_article(v);
  return leave_second_article(v);
}

}  // namespace lumo
