/*
 * Starts the native program that a file on the DOS drive stands for; the file's own code is never
 * executed. The command word becomes a host path through Dos::existing, the head of that file goes
 * to program_for_stub, and the entry found there is called with the tail and the output. Each
 * refusal on the way prints a message to that output and returns, so the caller is not told.
 */
#include "platform/dos/loader.h"

#include <array>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "platform/dos/builtins.h"
#include "platform/dos/command_line.h"
#include "platform/dos/names.h"
#include "platform/dos/outputs.h"
#include "platform/machine.h"
#include "platform/programs/program.h"

namespace lumo {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kStubHeadBytes = 4096;  // a stub's header is far shorter
constexpr std::array<std::string_view, 3> kSearchOrder = {".COM", ".EXE", ".BAT"};

// Looks at the last path part alone, so the dots in "..\data" make no extension. The dot is kept:
// "kvx.com" gives ".COM".
std::string extension_of(std::string_view word) {
  const std::string name = dos_names::split_last(word).name;
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : dos_names::upper(name.substr(dot));
}

// A directory does not count, so one named KVX.COM does not keep KVX.EXE from being found.
std::optional<fs::path> existing_file(const Dos& dos, const std::string& name) {
  auto found = dos.existing(name);
  std::error_code ec;
  if (found && fs::is_regular_file(*found, ec)) return found;
  return std::nullopt;
}

// With an extension only that file, which must be .COM, .EXE or .BAT;
// without one .COM, then .EXE, then .BAT.
std::optional<fs::path> find_program_file(const Dos& dos, std::string_view word) {
  const std::string extension = extension_of(word);
  if (!extension.empty()) {
    for (const auto allowed : kSearchOrder) {
      if (extension == allowed) return existing_file(dos, std::string(word));
    }
    return std::nullopt;
  }
  for (const auto candidate : kSearchOrder) {
    if (auto found = existing_file(dos, std::string(word) + std::string(candidate))) return found;
  }
  return std::nullopt;
}

std::string read_head(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string head(kStubHeadBytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A short file gives just the bytes it has, and one that cannot be opened gives an empty head.
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

}  // namespace

void run_outside_program(Machine& machine, std::string_view word, std::string_view tail,
                         Output& out) {
  if (dos_names::has_wildcard(word)) {
    say(out, complaint::kBadCommand);
    return;
  }
  const auto file = find_program_file(machine.dos, word);
  if (!file) {
    say(out, complaint::kBadCommand);
    return;
  }
  const std::string shown = dos_names::upper(file->filename().string());
  // Tested on the file found, not on the word typed, so a batch file reached through the search
  // order is caught as well.
  if (extension_of(file->filename().string()) == ".BAT") {
    say(out, "Cannot run " + shown + ": batch files are not run on this machine");
    return;
  }
  const ProgramInfo* program = program_for_stub(read_head(*file));
  if (program == nullptr) {
    // A real DOS executable or anything else that is no stub never runs.
    say(out, "Cannot execute " + shown + ": not a program of this machine");
    return;
  }
  // This comes on top of the start Dos::run has already charged for the interpreter.
  machine.work.spend(work_cost::kProgramStartNs);
  ProgramCall call{machine, std::string(tail), command_line::split_blanks(tail), out, *file};
  program->entry(call);
}

}  // namespace lumo
