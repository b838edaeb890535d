// The art typed through the machine's own ANSI driver, on a headless PC:
// every cell starts with a marker that names its row, so a scroll shows as
// markers one row too high and a write as a missing marker.
#include <string>

#include "issue/tools/issuecheck.h"
#include "platform/headless_host.h"
#include "platform/machine.h"

namespace lumo::issue {
namespace {

constexpr std::uint8_t kMarker = 0x04;  // ♦: a byte no art of ours draws

struct MachineRule {
  const char* file;
  int first_free_row;  // rows first..last must keep their markers
  int last_free_row;
  int free_col_from = 1;
  int free_col_to = Display::kCols;
};

// Headers keep off rows 6-19; the background off the frame (6-18) and the
// description's columns 25-63 of row 19.
constexpr MachineRule kMachineRules[] = {
    {"backg.ans", 6, 18},  {"backg.ans", 19, 19, 25, 63}, {"logo.ans", 6, 19}, {"logo.cls", 6, 19},
    {"rep.ans", 6, 19},    {"rep.cls", 6, 19},            {"artik.ans", 6, 19}, {"artik.cls", 6, 19},
    {"ansi.ans", 6, 19},   {"ansi.cls", 6, 19},           {"gigs.ans", 6, 19},  {"start1.ans", 0, -1},
    {"start1.cls", 0, -1}, {"end.ans", 0, -1},
};

std::uint8_t marker_attr(int row) { return static_cast<std::uint8_t>(row); }

std::string typed_part(const std::string& bytes) {
  const std::size_t end = bytes.find('\x1a');
  return end == std::string::npos ? bytes : bytes.substr(0, end);
}

void check_on_machine(const IssueFolder& folder, const MachineRule& rule, Findings& findings) {
  const auto path = folder.find(rule.file);
  if (!path) return;
  HeadlessHost host;
  Machine machine(host, path->parent_path());
  Display& display = machine.display;
  for (int r = 1; r <= Display::kRows; ++r) {
    for (int c = 1; c <= Display::kCols; ++c) display.put(r, c, kMarker, marker_attr(r));
  }
  display.set_hardware_cursor(1, 1);
  machine.console.load_driver();
  machine.console.write(typed_part(folder.read(*path)));

  for (int r = 1; r < Display::kRows; ++r) {
    for (int c = 1; c <= Display::kCols; ++c) {
      const Cell& cell = display.at(r, c);
      if (cell.ch == kMarker && cell.attr == marker_attr(r + 1)) {
        findings.fault(rule.file, 1, "typed through the ANSI driver, the screen scrolls");
        return;
      }
    }
  }
  if (display.cursor_row() > Display::kRows - 1) {
    findings.fault(rule.file, 1, "typed through the ANSI driver, the cursor ends on row 25");
  }
  for (int r = rule.first_free_row; r <= rule.last_free_row; ++r) {
    for (int c = rule.free_col_from; c <= rule.free_col_to; ++c) {
      const Cell& cell = display.at(r, c);
      if (cell.ch != kMarker || cell.attr != marker_attr(r)) {
        findings.fault(rule.file, 1,
                       "typed through the ANSI driver, it writes row " + std::to_string(r) + " column " +
                           std::to_string(c) + (r == 19 ? " (the menu description's row)" : " (the frame's rows)"));
        return;
      }
    }
  }
}

}  // namespace

void check_art_on_machine(const IssueFolder& folder, Findings& findings) {
  for (const MachineRule& rule : kMachineRules) check_on_machine(folder, rule, findings);
}

}  // namespace lumo::issue
