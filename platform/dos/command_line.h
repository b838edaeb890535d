#pragma once
// How COMMAND.COM /C takes a line apart: redirections out first, wherever
// they stand, then the command word and its tail.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::command_line {

struct OutputRedirection {
  std::string name;  // one trailing ':' removed
  bool append = false;
};

struct Line {
  std::string text;  // the line without its redirections
  std::optional<OutputRedirection> output;
  bool input_redirected = false;  // '<' is parsed and taken off; no program reads standard input
  bool empty_redirection = false;  // a '>' or '<' with no name after it
};

Line take_redirections(std::string_view line);

struct Command {
  std::string word;  // the command as typed: "data.exe", "cd", "cd.."
  std::string name;  // for built-ins: the word up to a '.' or '\' ("cd" of "cd..")
  std::string tail;  // what follows the word
  std::string builtin_tail;  // what follows the name
};
// Leading blanks, tabs, ',', ';' and '=' are skipped. Empty when nothing is left.
std::optional<Command> split_command(std::string_view text);

// The arguments of a tail: split at blanks, tabs, ',', ';' and '=';
// switches ("/q") are arguments of their own.
std::vector<std::string> split_arguments(std::string_view tail);

// A program's tail split at blanks and tabs only.
std::vector<std::string> split_blanks(std::string_view tail);

// Arguments without the switches.
std::vector<std::string> plain_arguments(std::string_view tail);

std::string_view trim(std::string_view text);

}  // namespace lumo::command_line
