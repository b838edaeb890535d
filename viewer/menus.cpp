// The two section menus: run_menu draws eight entries with a highlight bar
// and a description line and returns on Enter; a table per menu maps the
// chosen row to its action.
#include <array>
#include <string>
#include <string_view>

#include "viewer/flow.h"

namespace lumo {
namespace {

constexpr int kListChannel = 1;
constexpr int kItems = 8;
constexpr float kFirstRow = 8;  // item k is drawn at row k + 7
constexpr float kLastRow = 15;
constexpr float kNoteRow = 19;
constexpr int kNoteWindowBottom = 20;  // the description row lies below the menu's window
constexpr int kBarForeground = 15;
constexpr int kBarBackground = 4;
constexpr int kItemForeground = 7;
constexpr int kItemBackground = 0;
constexpr int kNoteForeground = 15;
constexpr std::size_t kNoteBlankRun = 39;  // blanks columns 25 to 63 of row 19, no more

// The descriptions of the menu being shown, items 9 to 16 of its list file.
using Notes = std::array<std::string, kItems>;

// Index 0-7 of the item drawn at a menu row.
int item_at(float row) { return whole(row) - whole(kFirstRow); }

void show_note(Viewer& v, const Notes& notes) {
  Runtime& rt = v.rt;
  const std::string& note = notes[item_at(v.state.current_item)];
  rt.set_text_window(kWindowTop, kNoteWindowBottom);
  print_centred(v, kNoteRow, std::string(kNoteBlankRun, ' '));
  rt.set_colour(kNoteForeground);
  print_centred(v, kNoteRow, note);
  rt.set_colour(kItemForeground);
  rt.set_text_window(kWindowTop, kWindowBottom);
}

// The item that gains the highlight is drawn first, the one that loses it second.
void draw_move(Viewer& v, const Notes& notes, float old_row) {
  const float new_row = v.state.current_item;
  v.rt.set_colour(kBarForeground, kBarBackground);
  print_centred(v, new_row, v.state.item_text[item_at(new_row)]);
  v.rt.set_colour(kItemForeground, kItemBackground);
  print_centred(v, old_row, v.state.item_text[item_at(old_row)]);
  show_note(v, notes);
}

// No wrap: at either end nothing changes and nothing is drawn.
void move_up(Viewer& v, const Notes& notes) {
  if (whole(v.state.current_item) == whole(kFirstRow)) return;
  v.state.current_item -= 1;
  draw_move(v, notes, v.state.current_item + 1);
}

void move_down(Viewer& v, const Notes& notes) {
  if (whole(v.state.current_item) == whole(kLastRow)) return;
  v.state.current_item += 1;
  draw_move(v, notes, v.state.current_item - 1);
}

// Reads the list file afresh (16 items: 8 entry texts, 8 descriptions; any
// further items are not read), draws the menu with its first entry
// highlighted and handles keys until Enter. Leaves the chosen row in
// current_item.
void run_menu(Viewer& v, std::string_view list_file) {
  Runtime& rt = v.rt;
  ViewerState& s = v.state;
  s.current_item = kFirstRow;
  rt.set_colour(kItemForeground);
  rt.set_text_window(kWindowTop, kWindowBottom);
  rt.open_input(list_file, kListChannel);
  for (std::string& text : s.item_text) text = rt.read_item(kListChannel);
  Notes notes;
  for (std::string& note : notes) note = rt.read_item(kListChannel);
  rt.close_file(kListChannel);
  for (std::string& text : s.item_text) text = " " + text + " ";

  rt.set_colour(kBarForeground, kBarBackground);
  print_centred(v, kFirstRow, s.item_text[0]);
  rt.set_colour(kItemForeground, kItemBackground);
  for (int k = 1; k < kItems; ++k) print_centred(v, kFirstRow + static_cast<float>(k), s.item_text[k]);
  show_note(v, notes);

  for (;;) {
    const std::string key = rt.poll_key();
    if (key == kKeyUp) {
      move_up(v, notes);
    } else if (key == kKeyDown) {
      move_down(v, notes);
    } else if (key == kKeyEnter) {
      rt.close_all();
      return;
    }
  }
}

// --- The dispatch tables ---

enum class RowKind {
  article,              // open_frame; the menu's pager
  article_framed_later, // the pager types its row-9 art and opens the frame itself
  article_without_art,  // open_frame; the pager is told to skip its header art
  section_two,          // submenu := this row; enter_section2
  exit,                 // exit_sequence
  extraction,           // the viewer extraction screen
  viewer_then_key,      // the command line, then a wait for any key; media_refresh
  music,                // clear_window, the command line; media_refresh
  picture,              // the command line; media_refresh
  back_to_menu1,        // the command line (the section's .cls art); enter_menu1
};

struct MenuRow {
  RowKind kind = RowKind::exit;
  std::string_view text;  // the article file or the command line
};

using MenuTable = std::array<MenuRow, kItems>;  // rows 8 to 15

constexpr MenuTable kMenu1 = {{
    {RowKind::article, "I.dat"},
    {RowKind::article_framed_later, "II.dat"},
    {RowKind::article, "III.dat"},
    {RowKind::article, "IV.dat"},
    {RowKind::section_two, ""},
    {RowKind::section_two, ""},
    {RowKind::article, "vII.DAT"},
    {RowKind::exit, ""},
}};

constexpr MenuTable kMenu2Articles = {{
    {RowKind::article, "arI.dat"},
    {RowKind::article, "arII.dat"},
    {RowKind::article, "arIII.dat"},
    {RowKind::article, "arIV.dat"},
    {RowKind::article, "arV.dat"},
    {RowKind::article, "arvI.dat"},
    {RowKind::article, "arVII.dat"},
    {RowKind::back_to_menu1, "type artik.cls"},
}};

constexpr MenuTable kMenu2Extras = {{
    {RowKind::extraction, ""},
    {RowKind::article_without_art, "artice.dat"},
    {RowKind::viewer_then_key, "bv.exe rv.sac"},
    {RowKind::music, "cp.EXE 1.S3M"},
    {RowKind::music, "cp.EXE 2.S3M"},
    {RowKind::music, "cp.EXE 3.S3M"},
    {RowKind::picture, "pv.exe 1.gif"},
    {RowKind::back_to_menu1, "type ansi.cls"},
}};

constexpr int kArticleSubmenu = 12;  // menu-1 row 12 opens the article variant of menu 2
constexpr int kExtrasSubmenu = 13;   // row 13 the extras variant

ScreenId start_article(Viewer& v, std::string_view file, ScreenId pager) {
  open_frame(v);
  v.state.article_file = std::string(file);
  return pager;
}

ScreenId start_article_framed_later(Viewer& v, std::string_view file, ScreenId pager) {
  v.state.article_file = std::string(file);
  return pager;
}

ScreenId start_article_without_art(Viewer& v, std::string_view file, ScreenId pager) {
  open_frame(v);
  v.state.article_file = std::string(file);
  v.state.skip_gigs_art = 1;
  return pager;
}

ScreenId open_section_two(Viewer& v) {
  v.state.submenu = v.state.current_item;
  return ScreenId::enter_section2;
}

// The key that ends the wait stays queued: the redrawn menu sees it first.
ScreenId run_viewer_then_wait(Viewer& v, std::string_view command) {
  v.rt.run_command(command);
  v.rt.wait_key();
  return ScreenId::media_refresh;
}

ScreenId play_music(Viewer& v, std::string_view command) {
  v.rt.clear_window();
  v.rt.run_command(command);
  return ScreenId::media_refresh;
}

ScreenId show_picture(Viewer& v, std::string_view command) {
  v.rt.run_command(command);
  return ScreenId::media_refresh;
}

ScreenId back_to_menu1(Viewer& v, std::string_view command) {
  v.rt.run_command(command);
  return ScreenId::enter_menu1;
}

ScreenId run_row(Viewer& v, const MenuRow& row, ScreenId pager) {
  switch (row.kind) {
    case RowKind::article: return start_article(v, row.text, pager);
    case RowKind::article_framed_later: return start_article_framed_later(v, row.text, pager);
    case RowKind::article_without_art: return start_article_without_art(v, row.text, pager);
    case RowKind::section_two: return open_section_two(v);
    case RowKind::exit: return ScreenId::exit_sequence;
    case RowKind::extraction: return ScreenId::show_extraction;
    case RowKind::viewer_then_key: return run_viewer_then_wait(v, row.text);
    case RowKind::music: return play_music(v, row.text);
    case RowKind::picture: return show_picture(v, row.text);
    case RowKind::back_to_menu1: return back_to_menu1(v, row.text);
  }
  return ScreenId::exit_sequence;
}

// Both menus: close the frame, cursor to row 7, then the chosen row's action.
ScreenId dispatch(Viewer& v, const MenuTable& table, ScreenId pager) {
  close_frame(v);
  v.rt.set_cursor(kWindowTop);
  return run_row(v, table[item_at(v.state.current_item)], pager);
}

}  // namespace

ScreenId enter_menu1(Viewer& v) {
  v.rt.run_command("type logo.ans");
  open_frame(v);
  return ScreenId::menu1_setup;
}

ScreenId menu1_setup(Viewer& v) {
  run_menu(v, "mag1.dat");
  return dispatch(v, kMenu1, ScreenId::first_pager);
}

ScreenId enter_section2(Viewer& v) {
  v.rt.run_command("type logo.cls");
  if (whole(v.state.submenu) == kArticleSubmenu) v.rt.run_command("type artik.ans");
  if (whole(v.state.submenu) == kExtrasSubmenu) v.rt.run_command("type ansi.ans");
  open_frame(v);
  return ScreenId::menu2_setup;
}

// submenu is only ever 12 or 13 here: menu 1 sets it before menu 2 first opens.
ScreenId menu2_setup(Viewer& v) {
  const bool extras = whole(v.state.submenu) == kExtrasSubmenu;
  run_menu(v, extras ? "mag2.dat" : "mag3.dat");
  return dispatch(v, extras ? kMenu2Extras : kMenu2Articles, ScreenId::second_pager);
}

// After an outside program: the extras background and section art again.
ScreenId media_refresh(Viewer& v) {
  Runtime& rt = v.rt;
  rt.set_text_window(1, 24);
  rt.clear_window();  // row 25 keeps its contents
  rt.run_command("type backg.ans");
  rt.set_text_window(kWindowTop, kWindowBottom);
  open_frame(v);
  rt.run_command("type ansi.ans");
  return ScreenId::menu2_setup;
}

}  // namespace lumo
