#pragma once
// The viewer's screens and the loop that runs them. A screen runs its steps
// and returns the screen that comes next; one loop runs screen after screen,
// so the stack never grows with the reader's path through the magazine.
#include "platform/run_on_host.h"
#include "services/runtime.h"
#include "viewer/state.h"

namespace lumo {

enum class ScreenId {
  show_title,
  choose_font,
  play_intro,
  enter_menu1,
  menu1_setup,
  enter_section2,
  menu2_setup,
  media_refresh,
  first_pager,
  second_pager,
  show_extraction,
  close_extraction,
  copy_viewer_f1,
  copy_viewer_f2,
  copy_viewer_f3,
  exit_sequence,
};

struct Viewer {
  explicit Viewer(Runtime& runtime) : rt(runtime) {}
  Runtime& rt;
  ViewerState state;
};

// Start-up, then screen after screen until the program ends (ProgramEnd
// leaves this function; main() turns it into the exit code).
void run_magview(Viewer& viewer);

// magview on a machine whose host is entered (run_on_host), in the
// terminal, the window and the page: the viewer run to its end, the data
// directory removed, then what to report; the closing screen stays when
// the magazine ended itself. fast: work without the PC's pace.
ProgramOutcome run_magview_program(Machine& machine, bool fast);

// Runs the screens from `first` on: failures and hot-key hand-overs are
// turned into the next screen here.
void run_screens(Viewer& viewer, ScreenId first);

// The steps of one screen, returning the next. One function per screen,
// each in the file of its screen.
ScreenId show_title(Viewer& v);        // title.cpp
ScreenId choose_font(Viewer& v);       // font_chooser.cpp
ScreenId play_intro(Viewer& v);        // intro.cpp
ScreenId enter_menu1(Viewer& v);       // menus.cpp
ScreenId menu1_setup(Viewer& v);
ScreenId enter_section2(Viewer& v);
ScreenId menu2_setup(Viewer& v);
ScreenId media_refresh(Viewer& v);
ScreenId first_pager(Viewer& v);       // pager.cpp
ScreenId second_pager(Viewer& v);
ScreenId show_extraction(Viewer& v);   // extraction.cpp
ScreenId close_extraction(Viewer& v);
ScreenId copy_viewer(Viewer& v, int key);
ScreenId exit_sequence(Viewer& v);     // exit.cpp

// Shared routines (shared.cpp).
void print_centred(Viewer& v, float row, std::string_view text);
void busy_pause(Viewer& v, float count);

// Frame routines (frames.cpp).
void open_frame(Viewer& v);
void close_frame(Viewer& v);
void sweep_markers(Viewer& v);

}  // namespace lumo
