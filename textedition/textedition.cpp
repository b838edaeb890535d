#include "textedition/textedition.h"

#include "services/data_directory.h"

namespace lumo {
namespace {

// Hands the finished lines to the console at once, so the reader sees
// "Please Wait" while the archive unpacks.
void show_lines(Runtime& rt) { rt.machine().host.present(); }

void build_edition(Runtime& rt) {
  rt.print_text("Create ASCII MAG ");
  rt.print_line("");
  rt.print_line("Please Wait DECRUNCING . . .");
  show_lines(rt);
  unpack_issue(rt, "textedition");
  rt.print_line("Calculating . . . ");
  show_lines(rt);
  rt.run_command("copy lumo01.asc .. >nul:");
  if (prepare_clean_up(rt)) {
    rt.run_command("copy dk.exe .. >nul:");
    rt.run_command("cd ..");
    rt.run_command("dk .\\data  >nul:");
    rt.run_command("del dk.exe >nul:");
  }
  // Without the archive there is no dk.exe: the directory this run made
  // goes all the same.
  remove_own_data_directory();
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

}  // namespace lumo
