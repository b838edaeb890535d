#pragma once
// Shell command lines for tests that run the built programs and tools.
#include <string>
#include <string_view>

namespace lumo::test {

struct ShellRun {
  int exit_code = -1;  // -1 when the command did not exit normally
  std::string output;  // what it wrote on standard output
};

// Runs the line with sh and reads its standard output to the end.
ShellRun run_shell(const std::string& command_line);

// The text as one word for sh, whatever it holds.
std::string shell_quote(std::string_view text);

}  // namespace lumo::test
