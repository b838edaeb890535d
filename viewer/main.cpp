// magview: the viewer, in the reader's terminal or in a window.
#include <functional>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/host_shared/exit_guard.h"
#include "platform/machine.h"
#include "platform/program_options.h"
#include "platform/terminal/pixel_mode.h"
#include "platform/terminal/terminal_host.h"
#include "platform/window_library.h"
#include "services/issue_unpack.h"
#include "services/leftovers.h"
#include "services/run_to_end.h"
#include "services/runtime.h"
#include "viewer/flow.h"
#include "viewer/sample_issue.h"

namespace {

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

// Runs the viewer on a host that is ready; leave(screen) gives the screen
// back, with the picture to keep above the prompt or none. fast: instant work.
int run_viewer(lumo::Host& host, const std::filesystem::path& start, bool fast,
               const std::function<void(const lumo::Display*)>& leave) {
  lumo::Machine machine(host, start);
  machine.work.set_instant(fast);
  if (const char* comspec = std::getenv("COMSPEC")) machine.dos.environment()["COMSPEC"] = comspec;
  lumo::Runtime runtime(machine);
  lumo::Viewer viewer(runtime);
  // Only after the data directory's removal is the screen given back:
  // leave() puts back the default actions of the signals.
  const lumo::RunEnd end = lumo::run_to_end(runtime.data_directory(), [&] { lumo::run_magview(viewer); });
  leave(end.ended_itself ? &machine.display : nullptr);  // closing art above the prompt
  if (!end.internal_error.empty()) std::cerr << "magview: internal error: " << end.internal_error << '\n';
  if (!end.left_behind.empty()) std::cerr << "magview: " << end.left_behind << '\n';
  if (const auto problem = lumo::unpack_problem(runtime)) {
    std::cerr << "magview: " << *problem << '\n';
    // The issue was never there to read: not the magazine's own end.
    if (end.exit_code == 0) return 1;
  }
  return end.exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  lumo::ProgramOptions options("magview", "[OPTION]...", kDescription);
  bool window = lumo::window_preferred();
  lumo::PixelAspect aspect = lumo::PixelAspect::monitor;
  options.flag("--window", "show the magazine in a window of its own", [&] { window = true; });
  options.flag("--square-pixels", "in the window, square pixels instead of a 4:3 monitor's",
               [&] { aspect = lumo::PixelAspect::square; });
  lumo::PixelChoice pixels = lumo::PixelChoice::automatic;
  lumo::add_pixels_option(options, pixels);
  bool fast = lumo::fast_by_environment();
  options.flag("--fast", "draw without the PC's pace: art, unpacking and copies take no time "
                         "(also LUMO_FAST=1); the animations keep theirs",
               [&] { fast = true; });
  bool home = false;
  options.flag("--home",
               "start in ~/lumo-magazine, the reader's own magazine directory, made from the "
               "sample issue the first time (the desktop launcher's way)",
               [&] { home = true; });
  if (const auto code = options.parse(argc, argv)) return *code;

  // Where the screen cannot be shown, nothing is made.
  const auto unusable = [&] { return window ? lumo::window_unusable_reason() : lumo::TerminalHost::unusable_reason(); };
  if (home) {
    if (const auto reason = unusable()) {
      std::cerr << "magview: " << *reason << '\n';
      return 1;
    }
    const char* home_dir = std::getenv("HOME");
    const lumo::HomeMagazine magazine =
        home_dir != nullptr && *home_dir != '\0'
            ? lumo::home_magazine(home_dir, lumo::sample_issue_dir())
            : lumo::HomeMagazine{std::nullopt, "HOME is not set: there is no home for the magazine directory"};
    std::error_code moved;
    if (magazine.dir) std::filesystem::current_path(*magazine.dir, moved);
    if (!magazine.dir || moved) {
      std::cerr << "magview: " << (magazine.dir ? moved.message() : magazine.problem) << '\n';
      return 1;
    }
  }

  std::error_code ec;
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
  if (const auto reason = unusable()) {
    std::cerr << "magview: " << *reason << '\n';
    return 1;
  }
  if (!lumo::prepare_start(start, "magview")) return 1;

  // The signal path removes the data directory too; run_viewer() does it
  // on every other way out.
  lumo::exit_guard::set_clean_up([] { lumo::remove_claimed_data_directory(); });
  if (window) {
    lumo::MadeWindow made = lumo::make_window_host(aspect);
    if (!made.host) {
      std::cerr << "magview: " << made.problem << '\n';
      return 1;
    }
    lumo::WindowedHost& host = *made.host;
    if (const auto reason = host.enter("THE LUMO MAGAZINE")) {
      std::cerr << "magview: " << *reason << '\n';
      return 1;
    }
    return run_viewer(host, start, fast, [&](const lumo::Display* screen) { host.leave(screen); });
  }
  lumo::TerminalHost host;
  host.set_pixel_choice(pixels);
  host.enter();
  return run_viewer(host, start, fast, [&](const lumo::Display* screen) { host.leave(screen); });
}
