#include "services/leftovers.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>
#include <vector>

#include "platform/dos/names.h"
#include "platform/programs/program.h"
#include "platform/regular_file.h"
#include "services/marked_removal.h"
#include "services/run_marker.h"

namespace fs = std::filesystem;

namespace lumo {
namespace {

// The temporary names under which the unpack and copy write a file before
// renaming it into place: a run cut off leaves them, and they are ours.
constexpr std::string_view kTemporaryPrefixes[] = {".lumo-unpack-", ".lumo-copy-"};

bool is_temporary_name(const std::string& name) {
  return std::any_of(std::begin(kTemporaryPrefixes), std::end(kTemporaryPrefixes),
                     [&](std::string_view prefix) { return name.starts_with(prefix); });
}

// The first path below `dir` that is not a file the marker lists (no larger
// than listed: an interrupted unpack leaves a file short) or a temporary
// file of the unpack or copy (no larger than the largest listed file):
// anything else, links too, may be the reader's. Nothing when all is ours.
std::optional<fs::path> first_foreign_path(const fs::path& dir, const Marker& marker) {
  std::uintmax_t largest = 0;
  for (const auto& [name, size] : marker.files) largest = std::max(largest, size);
  std::error_code ec;
  auto it = fs::recursive_directory_iterator(dir, ec);
  for (; !ec && it != fs::end(it); it.increment(ec)) {
    const fs::file_status status = it->symlink_status(ec);
    if (ec) return it->path();
    if (fs::is_directory(status)) continue;
    if (!fs::is_regular_file(status)) return it->path();
    const std::string name = fs::relative(it->path(), dir, ec).generic_string();
    if (name == kRunMarkerName) continue;
    const std::uintmax_t size = it->file_size(ec);
    if (ec) return it->path();
    const auto listed = marker.files.find(name);
    if (listed != marker.files.end() ? size <= listed->second
                                     : is_temporary_name(it->path().filename().string()) && size <= largest) {
      continue;
    }
    return it->path();
  }
  if (ec) return dir;
  return std::nullopt;
}

// Removes a leftover as a run removes its own directory (an interrupted
// removal is finished by the next start); the error when it could not.
std::optional<std::error_code> remove_leftover(const fs::path& dir) {
  const int parent_fd = ::open(dir.parent_path().c_str(), kOpenDirectory);
  const int dir_fd = parent_fd < 0 ? -1 : ::openat(parent_fd, dir.filename().c_str(), kOpenDirectory);
  const bool removed = dir_fd >= 0 && remove_marked_directory(parent_fd, dir.filename().c_str(), dir_fd);
  const std::error_code error(errno, std::generic_category());
  if (dir_fd >= 0) ::close(dir_fd);
  if (parent_fd >= 0) ::close(parent_fd);
  if (removed) return std::nullopt;
  return error;
}

std::string refusal(std::string_view program, const fs::path& found, std::string_view why,
                    const fs::path& to_deal_with) {
  std::string text(program);
  text += ": cannot start: ";
  text += found.string();
  text += " already exists";
  text += why;
  text += ".\n";
  text += program;
  text +=
      " unpacks the issue into a directory named data beside data.dat and removes that "
      "directory with everything in it when it ends, so it leaves an existing one alone.\n"
      "Move or rename ";
  text += to_deal_with.string();
  text += " (or start ";
  text += program;
  text += " in a copy of the magazine directory), then start it again.";
  return text;
}

std::string refusal(std::string_view program, const fs::path& found, std::string_view why) {
  return refusal(program, found, why, found);
}

// Why `dir` is not provably a leftover of an earlier run, or nothing.
std::optional<std::string> not_a_leftover(const fs::path& dir, std::string_view program) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(dir, ec))) {
    return refusal(program, dir, " and is not a directory");
  }
  // An empty directory holds nothing to protect: a run whose end could not
  // remove it (the starting directory made read-only meanwhile) leaves one.
  if (fs::is_empty(dir, ec) && !ec) return std::nullopt;
  const auto marker = read_marker(dir);
  if (!marker) return refusal(program, dir, "");
  if (still_running(marker->owner)) {
    return refusal(program, dir,
                   " and is in use by a run of the magazine that is still going (process " +
                       std::to_string(marker->owner.pid) + ")");
  }
  if (const auto foreign = first_foreign_path(dir, *marker)) {
    return refusal(program, dir, " (left by an earlier run, but that run did not put " + foreign->string() + " there)",
                   *foreign);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> path_too_long(const fs::path& start, std::string_view program) {
  const std::string& path = start.native();
  if (path.size() < PATH_MAX) return std::nullopt;
  constexpr std::size_t kShown = 40;
  return std::string(program) + ": cannot start in " + path.substr(0, kShown) + "..." +
         path.substr(path.size() - kShown) + ":\nits path is " + std::to_string(path.size()) +
         " bytes long, longer than the " + std::to_string(PATH_MAX) +
         " bytes (PATH_MAX) a path may have here.\nMove the magazine directory to a shorter path and start " +
         std::string(program) + " there.";
}

std::optional<std::string> prepare_data_directory(const fs::path& start, std::string_view program) {
  // Every spelling of the name counts ("data", "DATA" ...): the run's own
  // directory must be the only one, so all of them must be leftovers.
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(start, ec)) {
    if (dos_names::iequals(entry.path().filename().string(), "data")) found.push_back(entry.path());
  }
  for (const fs::path& dir : found) {
    if (auto why = not_a_leftover(dir, program)) return why;
  }
  for (const fs::path& dir : found) {
    if (const auto failed = remove_leftover(dir)) {
      return refusal(program, dir, " (left by an earlier run; removing it failed: " + failed->message() + ")");
    }
  }
  return std::nullopt;
}

std::optional<std::string> stray_dk_copy_note(const fs::path& start, std::string_view program) {
  const auto found = dos_names::find_entry(start, "dk.exe");
  constexpr std::uintmax_t kStubBytes = 4096;
  if (!found || !regular_file_within(*found, kStubBytes)) return std::nullopt;
  std::ifstream in(*found, std::ios::binary);
  const std::string contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const ProgramInfo* program_of_stub = program_for_stub(contents);
  if (program_of_stub == nullptr || program_of_stub->name != "dk") return std::nullopt;
  return std::string(program) + ": " + found->string() +
         " is a copy of the magazine's dk.exe, which a run cut off in its clean-up leaves.\n" + std::string(program) +
         " leaves it alone: delete it unless you put it there.";
}

bool prepare_start(const fs::path& start, std::string_view program) {
  if (const auto refusal = prepare_data_directory(start, program)) {
    std::cerr << *refusal << '\n';
    return false;
  }
  if (const auto note = stray_dk_copy_note(start, program)) std::cerr << *note << '\n';
  return true;
}

std::string cannot_make_message(std::string_view program, const fs::path& start, CannotMake why) {
  std::string text(program);
  text += ": cannot make its data directory in\n  ";
  text += start.string();
  text += "\n";
  switch (why) {
    case CannotMake::read_only: text += "It is read-only"; break;
    case CannotMake::disk_full: text += "The disk is full"; break;
    case CannotMake::read_only_or_full: text += "It is read-only or the disk is full"; break;
    case CannotMake::another_run:
      text += "Another run of the magazine has just started there and made its data directory";
      break;
  }
  text += "; nothing was unpacked or changed.\n";
  if (why == CannotMake::another_run) {
    text += "Start " + std::string(program) + " again when that run has ended, or in a copy of the magazine directory.";
  } else {
    text += "Start " + std::string(program) + " in a copy of the magazine directory that can be written to.";
  }
  return text;
}

CannotMake why_unwritable(const fs::path& start) {
  if (::access(start.c_str(), W_OK) != 0 && errno == EROFS) return CannotMake::read_only;
  struct statvfs fs_stat {};
  if (::statvfs(start.c_str(), &fs_stat) == 0) {
    if ((fs_stat.f_flag & ST_RDONLY) != 0) return CannotMake::read_only;
    if (fs_stat.f_bavail == 0 || (fs_stat.f_files != 0 && fs_stat.f_favail == 0)) return CannotMake::disk_full;
  }
  if (::access(start.c_str(), W_OK) != 0) return CannotMake::read_only;
  return CannotMake::read_only_or_full;
}

}  // namespace lumo
