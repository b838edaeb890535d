#pragma once
// Outside programs of the emulated PC. Each is a native function behind a
// stub file: the loader finds the stub in the current directory, reads the
// program name from it and calls the function registered under that name.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumo {

class Machine;

// Where a program's standard output goes: the console, nul, or a file.
class Output {
 public:
  virtual ~Output() = default;
  virtual void write(std::string_view bytes) = 0;
};

struct ProgramCall {
  Machine& machine;
  std::string tail;                // the command tail, as typed after the name
  std::vector<std::string> args;   // the tail split at blanks
  Output& out;
  std::filesystem::path program_file{};  // the stub file that was run (data.exe reads its payload)
};

using ProgramEntry = void (*)(ProgramCall& call);

struct ProgramInfo {
  std::string_view name;     // the name a stub file carries
  ProgramEntry entry;
  std::string_view summary;  // one line for people who look inside a stub
};

// The stub file format: the bytes kStubMagic, the program name, CR LF, then
// any text for people, then 1Ah. Anything else is no stub and never runs.
inline constexpr std::string_view kStubMagic = "LUMOSTUB ";

// The program a stub file's contents name, or nullptr.
const ProgramInfo* program_for_stub(std::string_view file_contents);
// The registered program of that name, or nullptr.
const ProgramInfo* find_program(std::string_view name);
// The contents of a stub file for a registered program.
std::string make_stub(std::string_view name);
// All registered programs.
const std::vector<ProgramInfo>& all_programs();

}  // namespace lumo
