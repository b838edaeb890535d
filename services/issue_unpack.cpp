/*
 * Runs the command lines that make .\data, copy data.dat into it as data.exe and run that, and
 * decides whether the clean-up lines may run. unpack_issue() keeps the starting directory and the
 * reason for a failed unpack in the run's DataDirectory, where unpack_problem() and
 * prepare_clean_up() find them later. Without a claimed directory the program ends through
 * ProgramEnd; a missing copy or a failed data.exe is recorded as text and the caller carries on.
 */
#include "services/issue_unpack.h"

#include <sys/statvfs.h>

#include <sstream>
#include <system_error>

#include "platform/cp437.h"
#include "platform/dos/names.h"
#include "platform/interrupts_held.h"
#include "platform/regular_file.h"
#include "services/leftovers.h"
#include "services/runtime.h"

namespace fs = std::filesystem;

namespace lumo {
namespace {

void print_lines(Runtime& rt, const std::string& message) {
  std::istringstream lines(message);
  std::string line;
  while (std::getline(lines, line)) rt.print_line(utf8_to_cp437(line));
}

// Why "copy data.dat .\data\data.exe" left no copy.
std::string why_not_copied(const fs::path& start, const fs::path& data_dir) {
  const auto archive_file = dos_names::find_entry(start, "data.dat");
  if (!archive_file) return "there is no data.dat in " + start.string();
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(*archive_file, ec))) {
    const fs::path target = fs::weakly_canonical(*archive_file, ec);
    const fs::path root = fs::weakly_canonical(start, ec);
    // Compared by path component, not by character: for root /m/issue the target
    // /m/issue2/data.dat differs at the component issue2 and counts as outside, though its text
    // begins with the root's.
    const auto [end, _] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    if (end != root.end()) {
      return archive_file->string() + " is a link to a file outside " + start.string() +
             " (the machine reads nothing outside the magazine directory)";
    }
  }
  if (!regular_file_within(*archive_file, kMaxCopyBytes)) {
    return archive_file->string() + " is not a file of at most " + std::to_string(kMaxCopyBytes >> 20) + " MiB";
  }
  const std::uintmax_t size = fs::file_size(*archive_file, ec);
  struct statvfs room {};
  // f_bavail counts blocks of f_frsize bytes, so 10 blocks of 4096 give 40960 bytes; the cast
  // comes first so that the product is formed in the wide type.
  if (::statvfs(data_dir.c_str(), &room) == 0 && static_cast<std::uintmax_t>(room.f_bavail) * room.f_frsize < size) {
    return "the disk is full: there is no room for the copy of data.dat (" + std::to_string(size) + " bytes)";
  }
  return "the copy of data.dat into the data directory failed";
}

}  // namespace

void unpack_issue(Runtime& rt, std::string_view program) {
  Machine& machine = rt.machine();
  DataDirectory& own = rt.data_directory();
  const fs::path start = machine.dos.current_directory();
  own.set_start(start);
  own.set_problem("");
  DataDirectory::Claim claim = DataDirectory::Claim::none;
  {
    // Never there without being known as ours.
    const InterruptsHeld held;
    rt.run_command("md .\\data");
    claim = own.claim(start);
  }
  if (claim != DataDirectory::Claim::claimed) {
    // The lines that follow would act in the starting directory itself.
    const CannotMake why = claim == DataDirectory::Claim::taken      ? CannotMake::another_run
                           : claim == DataDirectory::Claim::unmarked ? CannotMake::disk_full
                                                                     : why_unwritable(start);
    print_lines(rt, cannot_make_message(program, start, why));
    throw ProgramEnd{1};
  }
  // data.exe clears it when it runs as the archive it should be.
  machine.unpack_failure = "data.dat is no issue archive (data.exe is no program of this machine)";
  rt.run_command("copy data.dat .\\data\\data.exe >nul");
  rt.run_command("cd .\\data");
  // If cd did not reach the claimed directory, data.exe would run in whatever directory is
  // current.
  if (!own.owns(machine.dos.current_directory())) return;
  // Looked up before data.exe runs and tested first below: without a copy the preset
  // unpack_failure would still stand and blame the archive instead of the copy.
  const bool archive_copied = dos_names::find_entry(machine.dos.current_directory(), "data.exe").has_value();
  rt.run_command("data.exe a >nul:");
  if (!archive_copied) {
    own.set_problem(why_not_copied(start, machine.dos.current_directory()));
  } else if (!machine.unpack_failure.empty()) {
    own.set_problem(machine.unpack_failure);
  }
}

std::optional<std::string> unpack_problem(const Runtime& rt) {
  const std::string& problem = rt.data_directory().problem();
  if (problem.empty()) return std::nullopt;
  return "data.dat could not be unpacked: " + problem;
}

bool prepare_clean_up(Runtime& rt) {
  Dos& dos = rt.machine().dos;
  DataDirectory& own = rt.data_directory();
  if (own.owns(dos.current_directory()) && !dos_names::find_entry(own.start(), "dk.exe")) {
    // The copy takes the name the archive gave it.
    const auto dk = dos_names::find_entry(dos.current_directory(), "dk.exe");
    if (dk) own.expect_dk_copy(dk->filename().string());
    return true;
  }
  own.remove();
  // start() is empty until unpack_issue() has set it; the current directory is then left as it is.
  if (!own.start().empty()) dos.set_current_directory(own.start());
  return false;
}

// prepare_data_directory() also removes leftovers, so this has to run before unpack_issue() and
// while the starting directory is still current.
void refuse_foreign_data_directory(Runtime& rt, std::string_view program) {
  const auto message = prepare_data_directory(rt.machine().dos.current_directory(), program);
  if (!message) return;
  print_lines(rt, *message);
  throw ProgramEnd{1};
}

}  // namespace lumo
