// The page frames: the opening and closing rule animations around the text
// window of rows 7 to 17, and the marker sweep of the exit.
#include "viewer/cp437_text.h"
#include "viewer/flow.h"

namespace lumo {
namespace {

// A rule line: three pieces from column 1 to 79; column 80 is never written.
const Cp437Text kRulePiece1("■─ ── ─ ───────────────────────");
const Cp437Text kRulePiece2("─── ── ─ ─ ─ ── ───");
const Cp437Text kRulePiece3("───────────────────── ─ ── ─■");
// As wide as the three rule pieces together, so one blank line removes a whole rule.
const std::string kBlankLine(79, ' ');
const Cp437Text kLeftMarker(" ■");
const Cp437Text kRightMarker("■ ");
constexpr std::string_view kMarkerWipe = "  ";

// The first two pieces go out with print_text, which stays in the row, so that the three join into
// one line.
void draw_rule(Runtime& rt, float row, int outer_colour, int middle_colour) {
  rt.set_cursor(whole(row));
  rt.set_colour(outer_colour);
  rt.print_text(kRulePiece1);
  rt.set_colour(middle_colour);
  rt.print_text(kRulePiece2);
  rt.set_colour(outer_colour);
  rt.print_line(kRulePiece3);
}

void draw_upper_rule(Runtime& rt, float row) { draw_rule(rt, row, kDarkGrey, kLightGrey); }
void draw_lower_rule(Runtime& rt, float row) { draw_rule(rt, row, kLightGrey, kDarkGrey); }

void draw_blank_line(Runtime& rt, float row) {
  rt.set_cursor(whole(row));
  rt.print_line(kBlankLine);
}

}  // namespace

// Both rules start on row 12 and part by one row a step, each blanking the row it has just left.
// After seven steps they stand on rows 6 and 18, just outside the final window of 7 to 17. The row
// fields have then moved one further, to 5 and 19.
void open_frame(Viewer& v) {
  Runtime& rt = v.rt;
  ViewerState& s = v.state;
  rt.set_text_window(6, 20);
  s.upper_rule_row = 12;
  s.lower_rule_row = 12;
  for (int step = 1; step <= 7; ++step) {
    draw_upper_rule(rt, s.upper_rule_row);
    draw_blank_line(rt, s.upper_rule_row + 1);
    s.upper_rule_row -= 1;
    draw_lower_rule(rt, s.lower_rule_row);
    draw_blank_line(rt, s.lower_rule_row - 1);
    s.lower_rule_row += 1;
    busy_pause(v, s.delay_factor * 60);
  }
  rt.set_text_window(7, 17);
}

// The reverse of open_frame: the rules go from rows 7 and 17 to meet on row 12, where the lower
// one is drawn last and stays. lower_rule_row ends at 11.
void close_frame(Viewer& v) {
  Runtime& rt = v.rt;
  ViewerState& s = v.state;
  rt.set_text_window(6, 20);
  s.upper_rule_row = 7;
  s.lower_rule_row = 17;
  for (int step = 1; step <= 6; ++step) {
    draw_upper_rule(rt, s.upper_rule_row);
    draw_blank_line(rt, s.upper_rule_row - 1);
    s.upper_rule_row += 1;
    draw_lower_rule(rt, s.lower_rule_row);
    draw_blank_line(rt, s.lower_rule_row + 1);
    s.lower_rule_row -= 1;
    busy_pause(v, s.delay_factor * 60);
  }
  rt.set_text_window(7, 17);
}

void sweep_markers(Viewer& v) {
  Runtime& rt = v.rt;
  // After close_frame this is 11 + 1 = 12, the row of the joined rule.
  const int row = whole(v.state.lower_rule_row + 1);
  float marker_left = 1;
  float marker_right = 78;
  // The blank in each marker erases the square of the step before, so the rule is eaten from both
  // ends. At step 39 both squares fall on column 40.
  for (int step = 1; step <= 39; ++step) {
    rt.set_cursor(row, whole(marker_left));
    rt.print_line(kLeftMarker);
    rt.set_cursor(row, whole(marker_right));
    rt.print_line(kRightMarker);
    marker_left += 1;
    marker_right -= 1;
    busy_pause(v, v.state.delay_factor * 15);
  }
  // marker_left is now 40, so the two blanks remove that last square.
  rt.set_cursor(row, whole(marker_left));
  rt.print_line(kMarkerWipe);
}

}  // namespace lumo
