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

// /proc/PID/NAME as it reads; empty when the process is gone, also when it
// ends during the read (ESRCH, which an ifstream throws as an exception).
std::string proc_file(int pid, std::string_view name);
// The state letter of /proc/PID/stat (R, S, T, Z ...); '?' when it is gone.
char process_state(int pid);

}  // namespace lumo::test
