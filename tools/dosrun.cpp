// dosrun: runs command lines on a fresh emulated PC and prints the screen
// they leave.
//
//   dosrun [--ansi] [--play] [--dir DIR] [--png FILE] COMMAND...
//
// --ansi loads the resident ANSI driver first (as "ansi.com /q" does);
// --play runs them in this terminal, keyboard and all, and leaves their last
//   screen above the prompt (without it there is no keyboard: a program that
//   waits for a key ends there);
// --dir sets the current directory (default: the one dosrun starts in);
// --png writes a picture of the screen instead of the text dump.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless_host.h"
#include "platform/machine.h"
#include "platform/png.h"
#include "platform/terminal/real_host.h"

namespace {

struct Options {
  bool ansi = false;
  bool play = false;
  std::filesystem::path dir = std::filesystem::current_path();
  std::optional<std::filesystem::path> png;
  std::vector<std::string> commands;
};

void usage() {
  std::cerr << "usage: dosrun [--ansi] [--play] [--dir DIR] [--png FILE] COMMAND...\n";
}

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ansi") {
      options.ansi = true;
    } else if (arg == "--play") {
      options.play = true;
    } else if ((arg == "--dir" || arg == "--png") && i + 1 < argc) {
      (arg == "--dir" ? options.dir : options.png.emplace()) = argv[++i];
    } else if (arg == "--help" || arg == "-h" || (arg.starts_with("--") && arg != "--")) {
      return std::nullopt;
    } else {
      if (arg == "--") ++i;
      for (; i < argc; ++i) options.commands.emplace_back(argv[i]);
    }
  }
  return options;
}

// In the reader's terminal: keys go to the programs, the last screen stays.
int play(const Options& options) {
  if (const auto reason = lumo::RealHost::unusable_reason()) {
    std::cerr << "dosrun: " << *reason << '\n';
    return 1;
  }
  lumo::RealHost host;
  lumo::Machine machine(host, options.dir);
  if (options.ansi) machine.console.load_driver();
  host.enter();
  try {
    for (const std::string& command : options.commands) machine.dos.run(command);
  } catch (const lumo::Interrupted& interrupt) {
    host.leave(nullptr);
    return interrupt.exit_code();
  }
  host.leave(&machine.display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse(argc, argv);
  if (!options) {
    usage();
    return 2;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(options->dir, ec)) {
    std::cerr << "dosrun: no directory " << options->dir << "\n";
    return 2;
  }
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
