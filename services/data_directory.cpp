// The marker and the leftover check of the data directory both programs unpack into.
#include "services/data_directory.h"

#include <archive.h>
#include <archive_entry.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/archive_reader.h"
#include "platform/cp437.h"
#include "services/runtime.h"

namespace fs = std::filesystem;

namespace lumo {
namespace {

constexpr std::string_view kMarkerHeading = "LUMO RUN MARKER 1";

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The entry of `dir` whose name is `name` without regard to case.
std::optional<fs::path> find_entry(const fs::path& dir, std::string_view name) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (lower(entry.path().filename().string()) == lower(name)) return entry.path();
  }
  return std::nullopt;
}

// Lower-case relative path -> size in bytes.
using Manifest = std::map<std::string, std::uintmax_t>;

void read_archive_entries(const fs::path& archive_file, bool seekable, Manifest& manifest) {
  const ArchiveReader reader = new_archive_reader();
  if (seekable) {
    archive_read_support_format_zip_seekable(reader.get());
  } else {
    archive_read_support_format_zip_streamable(reader.get());
  }
  if (archive_read_open_filename(reader.get(), archive_file.c_str(), 16384) == ARCHIVE_OK) {
    archive_entry* entry = nullptr;
    while (archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
      const char* name = archive_entry_pathname(entry);
      if (name != nullptr && archive_entry_filetype(entry) == AE_IFREG) {
        manifest[lower(name)] =
            static_cast<std::uintmax_t>(std::max<la_int64_t>(0, archive_entry_size(entry)));
      }
      archive_read_data_skip(reader.get());
    }
  }
}

// What a run will put into its data directory: the archive's files and the
// archive's own copy, data.exe.
Manifest expected_files(const fs::path& start) {
  Manifest manifest;
  const auto archive_file = find_entry(start, "data.dat");
  if (!archive_file) return manifest;
  read_archive_entries(*archive_file, true, manifest);
  if (manifest.empty()) read_archive_entries(*archive_file, false, manifest);
  std::error_code ec;
  manifest["data.exe"] = fs::file_size(*archive_file, ec);
  return manifest;
}

struct Marker {
  long pid = 0;
  Manifest files;
};

std::optional<Marker> read_marker(const fs::path& dir) {
  std::error_code ec;
  const fs::path file = dir / kRunMarkerName;
  if (!fs::is_regular_file(fs::symlink_status(file, ec))) return std::nullopt;
  std::ifstream in(file);
  std::string line;
  if (!std::getline(in, line) || line != kMarkerHeading) return std::nullopt;
  Marker marker;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "pid") {
      fields >> marker.pid;
    } else if (kind == "file") {
      std::uintmax_t size = 0;
      fields >> size;
      std::string name;
      std::getline(fields >> std::ws, name);
      if (!name.empty()) marker.files[name] = size;
    }
  }
  if (marker.pid <= 0) return std::nullopt;
  return marker;
}

bool process_alive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// True when every file below `dir` is one the marker lists, no larger than
// listed (an interrupted unpack leaves a file short), and nothing else is
// there: no links, no files the reader added.
bool holds_only_marked_files(const fs::path& dir, const Marker& marker) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const fs::file_status status = it->symlink_status(ec);
    if (ec) return false;
    if (fs::is_directory(status)) continue;
    if (!fs::is_regular_file(status)) return false;
    const std::string name = lower(fs::relative(it->path(), dir, ec).generic_string());
    if (name == kRunMarkerName) continue;
    const auto listed = marker.files.find(name);
    if (listed == marker.files.end()) return false;
    if (it->file_size(ec) > listed->second || ec) return false;
  }
  return !ec;
}

std::string refusal(std::string_view program, const fs::path& found, std::string_view why) {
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
  text += found.string();
  text += " (or start ";
  text += program;
  text += " in a copy of the magazine directory), then start it again.";
  return text;
}

// Why `dir` is not provably a leftover of an earlier run, or nothing.
std::optional<std::string> not_a_leftover(const fs::path& dir, std::string_view program) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(dir, ec))) {
    return refusal(program, dir, " and is not a directory");
  }
  const auto marker = read_marker(dir);
  if (!marker) return refusal(program, dir, "");
  if (process_alive(marker->pid)) {
    return refusal(program, dir,
                   " and is in use by a run of the magazine that is still going (process " +
                       std::to_string(marker->pid) + ")");
  }
  if (!holds_only_marked_files(dir, *marker)) {
    return refusal(program, dir, " (left by an earlier run, but it holds files that run did not put there)");
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> prepare_data_directory(const fs::path& start, std::string_view program) {
  // Every spelling of the name counts ("data", "DATA" ...): the run's own
  // directory must be the only one, so all of them must be leftovers.
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(start, ec)) {
    if (lower(entry.path().filename().string()) == "data") found.push_back(entry.path());
  }
  for (const fs::path& dir : found) {
    if (auto why = not_a_leftover(dir, program)) return why;
  }
  for (const fs::path& dir : found) {
    fs::remove_all(dir, ec);
    if (ec) return refusal(program, dir, " (left by an earlier run; removing it failed)");
  }
  return std::nullopt;
}

void mark_data_directory(const fs::path& start) {
  const auto dir = find_entry(start, "data");
  std::error_code ec;
  if (!dir || !fs::is_directory(fs::symlink_status(*dir, ec)) || !fs::is_empty(*dir, ec)) return;
  std::ofstream out(*dir / kRunMarkerName);
  out << kMarkerHeading << "\n"
      << "pid " << ::getpid() << "\n";
  for (const auto& [name, size] : expected_files(start))
    out << "file " << size << " " << name << "\n";
}

bool remove_own_data_directory(const fs::path& start) {
  const auto dir = find_entry(start, "data");
  if (!dir) return false;
  const auto marker = read_marker(*dir);
  if (!marker || marker->pid != static_cast<long>(::getpid())) return false;
  std::error_code ec;
  fs::remove_all(*dir, ec);
  return !ec;
}

void unpack_issue(Runtime& rt) {
  rt.run_command("md .\\data");
  mark_data_directory(rt.machine().dos.current_directory());
  rt.run_command("copy data.dat .\\data\\data.exe >nul");
  rt.run_command("cd .\\data");
  rt.run_command("data.exe a >nul:");
}

void refuse_foreign_data_directory(Runtime& rt, std::string_view program) {
  const auto message = prepare_data_directory(rt.machine().dos.current_directory(), program);
  if (!message) return;
  std::istringstream lines(*message);
  std::string line;
  while (std::getline(lines, line)) rt.print_line(utf8_to_cp437(line));
  throw ProgramEnd{1};
}

}  // namespace lumo
