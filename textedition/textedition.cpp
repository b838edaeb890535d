#include "textedition/textedition.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/dos/names.h"
#include "services/issue_unpack.h"
#include "services/run_to_end.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

// True when the starting directory holds the edition the data directory
// holds, byte for byte: what the copy made, not an older edition.
bool edition_arrived(const Runtime& rt, const fs::path& data_dir, const fs::path& start) {
  const auto unpacked = dos_names::find_entry(data_dir, "lumo01.asc");
  const auto copied = dos_names::find_entry(start, "lumo01.asc");
  if (!unpacked || !copied || !rt.data_directory().owns(data_dir)) return false;
  std::error_code ec;
  if (!fs::is_regular_file(*copied, ec) || fs::file_size(*unpacked, ec) != fs::file_size(*copied, ec) || ec)
    return false;
  std::ifstream a(*unpacked, std::ios::binary);
  std::ifstream b(*copied, std::ios::binary);
  char left[8192], right[8192];
  while (a && b) {
    a.read(left, sizeof left);
    b.read(right, sizeof right);
    if (a.gcount() != b.gcount() || !std::equal(left, left + a.gcount(), right)) return false;
  }
  return a.eof() && b.eof();
}

// Hands the finished lines to the console at once, so the reader sees
// "Please Wait" while the archive unpacks.
void show_lines(Runtime& rt) { rt.machine().host.present(); }

void build_edition(Runtime& rt) {
  const fs::path start = rt.machine().dos.current_directory();
  rt.print_text("Create ASCII MAG ");
  rt.print_line("");
  rt.print_line("Please Wait DECRUNCING . . .");
  show_lines(rt);
  unpack_issue(rt, "textedition");
  rt.print_line("Calculating . . . ");
  show_lines(rt);
  rt.run_command("copy lumo01.asc .. >nul:");
  const bool created = edition_arrived(rt, rt.machine().dos.current_directory(), start);
  if (prepare_clean_up(rt)) {
    rt.run_command("copy dk.exe .. >nul:");
    rt.run_command("cd ..");
    rt.run_command("dk .\\data  >nul:");
    rt.run_command("del dk.exe >nul:");
  }
  // Without the archive there is no dk.exe: the directory this run made
  // goes all the same.
  rt.data_directory().remove();
  if (!created) {
    // Nothing came out of the archive (none, or not one of ours): no claim.
    rt.print_line("File : lumo01.asc was not created ");
    show_lines(rt);
    throw ProgramEnd{1};
  }
  rt.print_line("File : lumo01.asc was created ");
  show_lines(rt);
}

}  // namespace

void run_textedition(Runtime& rt) {
  refuse_foreign_data_directory(rt, "textedition");
  try {
    build_edition(rt);
  } catch (const Failure& failure) {
    rt.report_failure(failure);
  }
  rt.end_program();
}

ProgramOutcome run_textedition_program(Machine& machine) {
  machine.work.set_instant(true);
  if (const char* comspec = std::getenv("COMSPEC")) machine.dos.environment()["COMSPEC"] = comspec;
  Runtime runtime(machine);
  const RunEnd end = run_to_end(runtime.data_directory(), [&] { run_textedition(runtime); });
  ProgramOutcome outcome{end.exit_code, true, {}};
  if (!end.internal_error.empty()) outcome.report += "textedition: internal error: " + end.internal_error + '\n';
  if (!end.left_behind.empty()) outcome.report += "textedition: " + end.left_behind + '\n';
  if (const auto problem = unpack_problem(runtime)) outcome.report += "textedition: " + *problem + '\n';
  return outcome;
}

}  // namespace lumo
