// Start-up and the loop that runs the screens. Screens hand over by
// returning the next screen; failures and hot-key hand-overs arrive here as
// exceptions and become the next screen too. Nothing is kept of the screens
// passed through, so the stack stays flat however long the reader stays.
#include "viewer/flow.h"

#include <cstdlib>

#include "services/issue_unpack.h"
#include "services/run_to_end.h"

namespace lumo {
namespace {

constexpr std::array<const char*, 8> kFontNames = {
    " ROMAN ",    " SCRIPT ",   " ANTIQUE ",  " BRODWAY ",
    " SANSERIF ", " COURRIER ", " MEDIEVAL ", " IBM STANDART ",
};

ScreenId copy_viewer_screen(int key) {
  switch (key) {
    case 1: return ScreenId::copy_viewer_f1;
    case 2: return ScreenId::copy_viewer_f2;
    default: return ScreenId::copy_viewer_f3;
  }
}

// A hot key's screen runs the handler bound to the key at start-up; every
// handler ends in close_extraction.
ScreenId run_hot_key_handler(Viewer& v, int key) {
  v.rt.hot_key_handler(key)();
  return ScreenId::close_extraction;
}

ScreenId run_screen(Viewer& v, ScreenId screen) {
  switch (screen) {
    case ScreenId::show_title: return show_title(v);
    case ScreenId::choose_font: return choose_font(v);
    case ScreenId::play_intro: return play_intro(v);
    case ScreenId::enter_menu1: return enter_menu1(v);
    case ScreenId::menu1_setup: return menu1_setup(v);
    case ScreenId::enter_section2: return enter_section2(v);
    case ScreenId::menu2_setup: return menu2_setup(v);
    case ScreenId::media_refresh: return media_refresh(v);
    case ScreenId::first_pager: return first_pager(v);
    case ScreenId::second_pager: return second_pager(v);
    case ScreenId::show_extraction: return show_extraction(v);
    case ScreenId::close_extraction: return close_extraction(v);
    case ScreenId::copy_viewer_f1: return run_hot_key_handler(v, 1);
    case ScreenId::copy_viewer_f2: return run_hot_key_handler(v, 2);
    case ScreenId::copy_viewer_f3: return run_hot_key_handler(v, 3);
    case ScreenId::exit_sequence: return exit_sequence(v);
  }
  return ScreenId::exit_sequence;
}

void start_up(Viewer& v) {
  Runtime& rt = v.rt;
  for (int key = 1; key <= 3; ++key) {
    rt.trap_hot_key(key, [&v, key] { copy_viewer(v, key); });
  }
  rt.run_command(" mode co80");
  v.state.restore_art = 0;
  rt.clear_window();
  v.state.font_number = 8;
  for (std::size_t i = 0; i < kFontNames.size(); ++i) v.state.item_text[i] = kFontNames[i];
}

}  // namespace

void run_screens(Viewer& v, ScreenId first) {
  ScreenId current = first;
  for (;;) {
    try {
      current = run_screen(v, current);
    } catch (const HotKeyHandover& handover) {
      current = copy_viewer_screen(handover.key);
    } catch (const Failure& failure) {
      if (!v.rt.begin_failure_routine()) v.rt.report_failure(failure);
      current = ScreenId::exit_sequence;
    }
  }
}

void run_magview(Viewer& v) {
  refuse_foreign_data_directory(v.rt, "magview");
  try {
    start_up(v);
  } catch (const Failure& failure) {
    v.rt.report_failure(failure);  // no failure route yet: the report ends the program
  }
  run_screens(v, ScreenId::show_title);
}

ProgramOutcome run_magview_program(Machine& machine, bool fast) {
  machine.work.set_instant(fast);
  if (const char* comspec = std::getenv("COMSPEC")) machine.dos.environment()["COMSPEC"] = comspec;
  Runtime runtime(machine);
  Viewer viewer(runtime);
  // Only after the data directory's removal is the screen given back:
  // leave() puts back the default actions of the signals.
  const RunEnd end = run_to_end(runtime.data_directory(), [&] { run_magview(viewer); });
  ProgramOutcome outcome{end.exit_code, end.ended_itself, {}};  // the closing art above the prompt
  if (!end.internal_error.empty()) outcome.report += "magview: internal error: " + end.internal_error + '\n';
  if (!end.left_behind.empty()) outcome.report += "magview: " + end.left_behind + '\n';
  if (const auto problem = unpack_problem(runtime)) {
    outcome.report += "magview: " + *problem + '\n';
    // The issue was never there to read: not the magazine's own end.
    if (outcome.exit_code == 0) outcome.exit_code = 1;
  }
  return outcome;
}

}  // namespace lumo
