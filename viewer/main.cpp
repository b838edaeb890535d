// magview: the viewer, in the reader's terminal or in a window.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/host_shared/exit_guard.h"
#include "platform/host_shared/host_choice.h"
#include "platform/program_options.h"
#include "platform/run_on_host.h"
#include "platform/terminal/pixel_mode.h"
#include "services/issue_unpack.h"
#include "services/leftovers.h"
#include "viewer/flow.h"
#include "viewer/sample_issue.h"

namespace {

// Turns the command line into a running viewer through a chain of checks, where a failed one ends
// the program with status 1 before the magazine starts. The options settle the host, the pace and
// whether the home magazine is used. With --home the process changes into that directory first,
// and from there on both ways are the same: the current directory is read, tested for length and
// for the issue archive, and prepared. Last, the clean-up for signals is set and run_on_host is
// given run_magview_program, whose outcome carries the exit code and the report.
constexpr const char* kDescription = R"(THE LUMO MAGAZINE, issue #1: start magview in a magazine directory, one
that holds the issue archive data.dat and kvx.com, in a terminal of at
least 80x25, or in a window of its own (--window; chosen also when standard
input is no terminal but a display is there). The window shows the screen
as a VGA card drew it, in the chosen font: Alt+Enter full screen, Alt+A
square pixels, closing it ends the magazine as a closed terminal does.
A terminal that draws pixels (the kitty graphics protocol, or sixel) shows
that VGA picture over its 80x25 cells too; inside tmux or screen, which
pass no images on, --pixels=auto keeps the text cells.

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
  data.dat, kvx.com  read in the current directory (with --home in
                     ~/lumo-magazine, copied from the sample issue the
                     first time)
  data/              made while magview runs, removed when it ends (also on
                     Ctrl-C or a closed terminal); a data/ that magview did
                     not make is never touched: it refuses to start
  bv.exe, pv.exe ... what F1-F3 copied stays, with their .doc files

Exit status:
  0   the magazine ended (Exit, or a failure report)
  1   it could not start (no data.dat, a foreign data/ or none could be made,
      no terminal or window), or data.dat could not be unpacked
  2   a bad command line
  70  an internal error
  130 Ctrl-C; 128+N on signal N
)";

}  // namespace

int main(int argc, char** argv) {
  lumo::ProgramOptions options("magview", "[OPTION]...", kDescription);
  lumo::ScreenOptions screen;
  options.flag("--window", "show the magazine in a window of its own", [&] { screen.window = true; });
  options.flag("--square-pixels", "in the window, square pixels instead of a 4:3 monitor's",
               [&] { screen.aspect = lumo::PixelAspect::square; });
  lumo::add_pixels_option(options, screen.pixels);
  // The environment gives the starting value and --fast can only switch it on, so with the
  // variable set no option here brings the pace back.
  bool fast = lumo::fast_by_environment();
  options.flag("--fast", "draw without the PC's pace: art, unpacking and copies take no time "
                         "(also LUMO_FAST=1); the animations keep theirs",
               [&] { fast = true; });
  bool home = false;
  options.flag("--home",
               "start in ~/lumo-magazine, the reader's own magazine directory, made from the "
               "sample issue the first time (the desktop launcher's way)",
               [&] { home = true; });
  // The callbacks above write into screen, fast and home, so these are read only after parse. A
  // code returned here ends the program at once.
  if (const auto code = options.parse(argc, argv)) return *code;

  // Where the screen cannot be shown, nothing is made: the host comes first
  // with --home, else once the issue is known to be there.
  const lumo::HostKind kind = lumo::screen_host(screen);
  lumo::MadeHost made;
  // Fills made and tells whether a host came of it, printing the problem if not. It is called from
  // one of two places, depending on --home.
  const auto make = [&] {
    made = lumo::make_host(kind, screen);
    if (!made.host) std::cerr << "magview: " << made.problem << '\n';
    return made.host != nullptr;
  };
  if (home) {
    if (!make()) return 1;
    const char* home_dir = std::getenv("HOME");
    // An unset and an empty HOME are treated alike: no directory, and a problem text that the test
    // below prints.
    const lumo::HomeMagazine magazine =
        home_dir != nullptr && *home_dir != '\0'
            ? lumo::home_magazine(home_dir, lumo::sample_issue_dir())
            : lumo::HomeMagazine{std::nullopt, "HOME is not set: there is no home for the magazine directory"};
    std::error_code moved;
    // The error_code overload does not throw, so a directory that cannot be entered is reported
    // below like one that could not be made.
    if (magazine.dir) std::filesystem::current_path(*magazine.dir, moved);
    if (!magazine.dir || moved) {
      // With a directory at hand it was the change into it that failed, so the system's message is
      // shown; otherwise the reason from home_magazine or the missing HOME.
      std::cerr << "magview: " << (magazine.dir ? moved.message() : magazine.problem) << '\n';
      return 1;
    }
  }

  std::error_code ec;
  // Read after the change of directory, so with --home this is the reader's magazine directory and
  // the checks below apply to it as well.
  const std::filesystem::path start = std::filesystem::current_path(ec);
  if (ec) {
    std::cerr << "magview: cannot tell the current directory: " << ec.message() << '\n';
    return 1;
  }
  if (const auto refusal = lumo::path_too_long(start, "magview")) {
    std::cerr << *refusal << '\n';
    return 1;
  }
  if (!lumo::has_issue_archive(start)) {
    std::cerr << lumo::no_issue_message("magview", start);
    return 1;
  }
  // With --home the host is there already and make() is not called a second time.
  if (!made.host && !make()) return 1;
  if (!lumo::prepare_start(start, "magview")) return 1;

  // The signal path removes the data directory too; run_magview_program()
  // does it on every other way out.
  lumo::exit_guard::set_clean_up([] { lumo::remove_claimed_data_directory(); });
  // fast is captured by reference, which holds because main's variables outlive this call.
  return lumo::run_on_host(*made.host, {"magview", "THE LUMO MAGAZINE", start},
                           [&](lumo::Machine& machine) { return lumo::run_magview_program(machine, fast); });
}
