// dosrun: runs command lines on a fresh emulated PC and prints the screen
// they leave (dosrun --help tells the options).
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless_host.h"
#include "platform/machine.h"
#include "platform/png.h"
#include "platform/program_options.h"
#include "platform/terminal/pixel_mode.h"
#include "platform/terminal/terminal_host.h"
#include "platform/window_library.h"

namespace {

struct Options {
  bool ansi = false;
  bool play = false;
  bool window = false;
  bool fast = false;
  lumo::PixelChoice pixels = lumo::PixelChoice::automatic;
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

// Runs the commands on a host that is ready; leave(screen) gives the screen back.
template <class Leave>
int run_on(lumo::Host& host, const Options& options, Leave leave) {
  lumo::Machine machine(host, options.dir);
  machine.work.set_instant(options.fast || lumo::fast_by_environment());
  if (options.ansi) machine.console.load_driver();
  try {
    for (const std::string& command : options.commands) machine.dos.run(command);
  } catch (const lumo::Interrupted& interrupt) {
    leave(nullptr);
    return interrupt.exit_code();
  }
  leave(&machine.display);
  return 0;
}

// In the reader's terminal or a window: keys go to the programs, the last
// screen stays.
int play(const Options& options) {
  if (options.window || lumo::window_preferred()) {
    lumo::MadeWindow made = lumo::make_window_host();
    if (!made.host) {
      std::cerr << "dosrun: " << made.problem << '\n';
      return 1;
    }
    lumo::WindowedHost& host = *made.host;
    if (const auto reason = host.enter("dosrun")) {
      std::cerr << "dosrun: " << *reason << '\n';
      return 1;
    }
    return run_on(host, options, [&](const lumo::Display* screen) { host.leave(screen); });
  }
  if (const auto reason = lumo::TerminalHost::unusable_reason()) {
    std::cerr << "dosrun: " << *reason << '\n';
    return 1;
  }
  lumo::TerminalHost host;
  host.set_pixel_choice(options.pixels);
  host.enter();
  return run_on(host, options, [&](const lumo::Display* screen) { host.leave(screen); });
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
              [&] { chosen.window = true; });
  lumo::add_pixels_option(parser, chosen.pixels);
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
  const Options* options = &chosen;
  if (options->play) return play(*options);
  lumo::HeadlessHost host;
  lumo::Machine machine(host, options->dir);
  if (options->ansi) machine.console.load_driver();
  for (const std::string& command : options->commands) {
    try {
      machine.dos.run(command);
    } catch (const lumo::ScriptEnded&) {
      // The program waited for a key that nobody will press: it ends here.
    }
  }
  if (options->png) {
    if (!lumo::write_screen_png(machine.display, *options->png)) {
      std::cerr << "dosrun: cannot write " << *options->png << "\n";
      return 1;
    }
    return 0;
  }
  std::cout << machine.display.dump();
  return 0;
}
