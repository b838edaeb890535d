// dosrun: runs command lines on a fresh emulated PC and prints the screen
// they leave (dosrun --help tells the options).
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless_host.h"
#include "platform/host_shared/host_choice.h"
#include "platform/machine.h"
#include "platform/png.h"
#include "platform/program_options.h"
#include "platform/run_on_host.h"
#include "platform/terminal/pixel_mode.h"

namespace {

struct Options {
  bool ansi = false;
  bool play = false;
  bool fast = false;
  lumo::ScreenOptions screen;
  std::filesystem::path dir = std::filesystem::current_path();
  std::optional<std::filesystem::path> png;
  std::vector<std::string> commands;
};

constexpr const char* kDescription = R"(Runs each COMMAND, a DOS command line, in turn on a fresh emulated PC
and prints the 80x25 screen they leave (as text, or as a PNG picture).
Without --play there is no keyboard: a program that waits for a key ends
there. Quote each command line as one word: dosrun 'dir' 'type a.txt'.

With --play the commands run in this terminal, keys and all, and their last
screen stays above the prompt: in a magazine directory,
  dosrun --play 'pv.exe 1.gif'    (any key ends it)
  dosrun --play 'cp.EXE 2.S3M'    (Escape ends it)
With --play --window (or --play where standard input is no terminal but a
display is there) they run in a window of their own instead.

Exit status:
  0   the commands ran (what they did is on the screen)
  1   no terminal or window for --play, or the PNG could not be written
  2   a bad command line
  130 Ctrl-C; 128+N on signal N
)";

// The commands on a fresh PC, on a host entered. Without a keyboard a
// program's wait for a key ends that command.
lumo::ProgramOutcome run_commands(lumo::Machine& machine, const Options& options) {
  if (options.play) machine.work.set_instant(options.fast || lumo::fast_by_environment());
  if (options.ansi) machine.console.load_driver();
  for (const std::string& command : options.commands) {
    try {
      machine.dos.run(command);
    } catch (const lumo::ScriptEnded&) {
      // The program waited for a key that nobody will press: it ends here.
    }
  }
  return {};
}

// Without --play: the screen the commands left, as text or a picture.
lumo::ProgramOutcome print_screen(const lumo::Display& display, const Options& options) {
  if (!options.png) {
    std::cout << display.dump();
    return {};
  }
  if (lumo::write_screen_png(display, *options.png)) return {};
  std::ostringstream report;
  report << "dosrun: cannot write " << *options.png << '\n';
  return {1, true, report.str()};
}

}  // namespace

int main(int argc, char** argv) {
  Options chosen;
  lumo::ProgramOptions parser("dosrun", "[OPTION]... COMMAND...",
                              kDescription);
  parser.flag("--ansi", "load the resident ANSI driver first (as \"ansi.com /q\" does)",
              [&] { chosen.ansi = true; });
  parser.flag("--play", "run in this terminal with its keyboard; the last screen stays",
              [&] { chosen.play = true; });
  parser.flag("--window", "with --play: in a window of its own instead of the terminal",
              [&] { chosen.screen.window = true; });
  lumo::add_pixels_option(parser, chosen.screen.pixels);
  parser.flag("--fast", "with --play: no pace of the PC, work takes no time (also LUMO_FAST=1)",
              [&] { chosen.fast = true; });
  parser.value("--dir", "DIR", "the current directory (default: where dosrun starts)",
               [&](const std::string& dir) {
                 std::error_code ec;
                 chosen.dir = dir;
                 return std::filesystem::is_directory(chosen.dir, ec);
               });
  parser.value("--png", "FILE", "write a picture of the screen instead of the text",
               [&](const std::string& file) {
                 chosen.png = file;
                 return !file.empty();
               });
  parser.operands([&](std::vector<std::string> commands) { chosen.commands = std::move(commands); });
  if (const auto code = parser.parse(argc, argv)) return *code;
  if (chosen.commands.empty()) return parser.refuse("no command line given");
  // --play: in the reader's terminal or a window, keys going to the
  // programs, the last screen staying.
  const lumo::MadeHost made =
      lumo::make_host(chosen.play ? lumo::screen_host(chosen.screen) : lumo::HostKind::headless, chosen.screen);
  if (!made.host) {
    std::cerr << "dosrun: " << made.problem << '\n';
    return 1;
  }
  return lumo::run_on_host(*made.host, {"dosrun", "dosrun", chosen.dir}, [&](lumo::Machine& machine) {
    lumo::ProgramOutcome outcome = run_commands(machine, chosen);
    return chosen.play ? outcome : print_screen(machine.display, chosen);
  });
}
