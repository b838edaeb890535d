// magview: the viewer in the reader's terminal.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>

#include "platform/machine.h"
#include "platform/program_options.h"
#include "platform/terminal/real_host.h"
#include "services/runtime.h"
#include "services/data_directory.h"
#include "viewer/flow.h"
#include "viewer/sample_issue.h"

namespace {

constexpr const char* kDescription = R"(THE LUMO MAGAZINE, issue #1: start magview in a magazine directory, one
that holds the issue archive data.dat and kvx.com, in a terminal of at
least 80x25.

Keys:
  font chooser      Up/Down try the fonts, Enter takes one
  menus             Up/Down move the bar, Enter opens the entry
  article pager     Down next page, Up page back, Enter back to the menu
  module player     Escape ends the tune
  pictures          any key ends the picture
  Get the Viewers   F1 BLOODVIEW, F2 Pictureview, F3 the module player
                    (each copied into the magazine directory), Space back
  Leave with the Exit entry of the first menu, or Ctrl-C at any time.

Files:
  data.dat, kvx.com  read in the current directory
  data/              made while magview runs, removed when it ends (also on
                     Ctrl-C or a closed terminal); a data/ that magview did
                     not make is never touched: it refuses to start
  bv.exe, pv.exe ... what F1-F3 copied stays, with their .doc files

Exit status:
  0   the magazine ended (Exit, or a failure report)
  1   it could not start (no data.dat, a foreign data/, no terminal)
  2   a bad command line
  70  an internal error
  130 Ctrl-C; 128+N on signal N
)";

}  // namespace

int main(int argc, char** argv) {
  lumo::ProgramOptions options("magview", "[OPTION]...", kDescription);
  if (const auto code = options.parse(argc, argv)) return *code;

  std::error_code ec;
  const std::filesystem::path start = std::filesystem::current_path(ec);
  if (ec) {
    std::cerr << "magview: cannot tell the current directory: " << ec.message() << '\n';
    return 1;
  }
  if (!lumo::has_issue_archive(start)) {
    std::cerr << lumo::no_issue_message("magview", start);
    return 1;
  }
  if (const auto reason = lumo::RealHost::unusable_reason()) {
    std::cerr << "magview: " << *reason << '\n';
    return 1;
  }
  if (const auto refusal = lumo::prepare_data_directory(start, "magview")) {
    std::cerr << *refusal << '\n';
    return 1;
  }

  lumo::RealHost host;
  lumo::Machine machine(host, start);
  if (const char* comspec = std::getenv("COMSPEC")) machine.dos.environment()["COMSPEC"] = comspec;
  lumo::Runtime runtime(machine);
  lumo::Viewer viewer(runtime);

  host.enter();
  try {
    lumo::run_magview(viewer);
  } catch (const lumo::ProgramEnd& end) {
    // The closing art and the sign-off stay visible above the prompt.
    host.leave(&machine.display);
    return end.exit_code;
  } catch (const lumo::Interrupted& interrupt) {
    host.leave(nullptr);
    lumo::remove_own_data_directory(start);
    return interrupt.exit_code();
  } catch (const std::exception& error) {
    host.leave(nullptr);
    lumo::remove_own_data_directory(start);
    std::cerr << "magview: internal error: " << error.what() << '\n';
    return 70;
  }
  host.leave(&machine.display);
  return 0;
}
