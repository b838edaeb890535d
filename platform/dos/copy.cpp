// COPY: one file to a file, or one or more files into a directory.
#include <cstdio>
#include <system_error>

#include "platform/dos/builtins.h"
#include "platform/dos/command_line.h"
#include "platform/dos/file_set.h"
#include "platform/dos/names.h"
#include "platform/dos/outputs.h"
#include "platform/machine.h"

namespace lumo {

namespace fs = std::filesystem;

namespace {

void say_count(Output& out, int copied) {
  char line[40];
  std::snprintf(line, sizeof line, "%9d File(s) copied", copied);
  say(out, line);
}

bool names_directory(const Dos& dos, std::string_view dos_name) {
  if (dos_name.empty()) return true;  // no destination: the current directory
  std::error_code ec;
  const auto found = dos.existing(dos_name);
  return found && fs::is_directory(*found, ec);
}

// Where a file copied into dir goes: an entry of the same name in any case
// is overwritten, else the source's name is kept.
fs::path target_in(const fs::path& dir, const fs::path& source) {
  const std::string name = source.filename().string();
  return dos_names::find_entry(dir, name).value_or(dir / name);
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

}  // namespace

void run_copy(BuiltinCall& call) {
  const auto args = command_line::plain_arguments(call.tail);
  if (args.empty()) {
    say(call.out, complaint::kRequiredParameter);
    return;
  }
  Dos& dos = call.machine.dos;
  const std::string& source = args[0];
  const std::string destination = args.size() > 1 ? args[1] : "";
  const FileSet set = find_files(dos, source);
  if (set.files.empty()) {
    say(call.out, std::string(complaint::kFileNotFoundDash) + dos_names::upper(source));
    say_count(call.out, 0);
    return;
  }
  if (!destination.empty() && dos_names::is_nul_device(destination)) {
    say_count(call.out, static_cast<int>(set.files.size()));  // copied to the device NUL
    return;
  }
  const bool into_directory = names_directory(dos, destination);
  if (!into_directory && set.files.size() > 1) {
    // DOS would join the files into one; nothing here needs that.
    say(call.out, "Cannot copy several files onto one file: " + dos_names::upper(destination));
    say_count(call.out, 0);
    return;
  }
  const fs::path dir = destination.empty() ? dos.current_directory()
                       : into_directory    ? *dos.existing(destination)
                                           : fs::path();
  const std::string source_dir = dos_names::upper(dos_names::split_last(source).dir);
  int copied = 0;
  for (const fs::path& file : set.files) {
    const auto named = into_directory ? std::optional(target_in(dir, file)) : dos.for_creation(destination);
    if (!named) {
      say(call.out, complaint::kFileCreation);
      continue;
    }
    const fs::path& target = *named;
    if (same_file(file, target)) {
      say(call.out, complaint::kOntoItself);
      continue;
    }
    if (set.wildcard) say(call.out, source_dir + dos_names::upper(file.filename().string()));
    if (!copy_file_contents(file, target)) {
      say(call.out, complaint::kFileCreation);
      continue;
    }
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(target, ec);
    call.machine.work.spend(work_cost::kFileCreationNs);
    call.machine.work.spend_bytes(ec ? 0 : 2 * size, work_cost::kDiskByteNs);  // read, then written
    ++copied;
  }
  say_count(call.out, copied);
}

}  // namespace lumo
