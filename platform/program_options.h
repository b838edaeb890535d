#pragma once
// The command line of magview, textedition and dosrun: --help, --version
// and each program's own options, read by one parser. A program names its
// options once (name, argument, help line, what to do); the parser writes
// the usage from that list, so a new option is one call.
//
//   lumo::ProgramOptions options("magview", "[OPTION]...", help_text);
//   bool fast = false;
//   options.flag("--fast", "run the animations without pauses", [&] { fast = true; });
//   options.value("--window", "WxH", "...", [&](const std::string& v) { return parse(v); });
//   if (const auto code = options.parse(argc, argv)) return *code;
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumo {

// The version every program reports (the project's, from CMake).
const char* program_version();

class ProgramOptions {
 public:
  // `synopsis` follows the program name in the usage line; `description`
  // is printed by --help below the option list (keys, files, exit codes).
  ProgramOptions(std::string program, std::string synopsis, std::string description);

  // An option without an argument.
  void flag(std::string name, std::string help, std::function<void()> act);
  // An option with one argument (given as "--name ARG" or "--name=ARG");
  // `act` returns false when the argument is not acceptable.
  void value(std::string name, std::string argument, std::string help,
             std::function<bool(const std::string&)> act);
  // Words that are not options: given, the first such word and all after it
  // (or all after "--") go to `act`; not given, any such word is refused.
  void operands(std::function<void(std::vector<std::string>)> act);

  // Reads the command line. Returns the exit code when the program is to
  // end at once: 0 after --help or --version (printed on stdout), 2 after a
  // refusal (the reason and the usage on stderr). Nothing otherwise.
  std::optional<int> parse(int argc, char** argv);

  // For a refusal the program finds itself: the reason and the usage on
  // stderr; returns 2.
  int refuse(const std::string& reason) const;

  std::string usage() const;
  std::string help() const;

 private:
  struct Option {
    std::string name;
    std::string argument;  // empty for a flag
    std::string help;
    std::function<bool(const std::string&)> act;
  };

  const Option* find(const std::string& name) const;

  std::string program_;
  std::string synopsis_;
  std::string description_;
  std::vector<Option> options_;
  std::function<void(std::vector<std::string>)> operands_;
};

}  // namespace lumo
