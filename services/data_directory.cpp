// The claim, the marker, the removal and the leftover check of the data
// directory both programs unpack into.
#include "services/data_directory.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/archive_reader.h"
#include "platform/cp437.h"
#include "platform/dir_entries.h"
#include "platform/interrupts_held.h"
#include "platform/programs/program.h"
#include "platform/regular_file.h"
#include "services/runtime.h"

namespace fs = std::filesystem;

namespace lumo {
namespace {

constexpr std::string_view kMarkerHeading = "LUMO RUN MARKER 1";
// The temporary names under which the unpack and copy write a file before
// renaming it into place: a run cut off leaves them, and they are ours.
constexpr std::string_view kTemporaryPrefixes[] = {".lumo-unpack-", ".lumo-copy-"};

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

// --- What this run claimed: plain data, prepared for the signal path. ---

struct OwnDirectory {
  int start_fd = -1;
  char name[256] = {};  // the data directory's name in the starting directory
  dev_t device = 0;
  ino_t inode = 0;
  volatile sig_atomic_t claimed = 0;
  // The clean-up's copy of dk.exe in the starting directory, under this
  // name, from prepare_clean_up() on.
  char dk_copy[256] = {};
  volatile sig_atomic_t dk_copy_expected = 0;
};
OwnDirectory own;

// The main path's own: the starting directory, and why the unpack left
// nothing, for the reader.
fs::path own_start;
std::string problem;

struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

constexpr int kMaxDepth = 32;
constexpr int kOpenDirectory = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool is_marker(const char* name) {
  return std::strlen(name) == kRunMarkerName.size() &&
         std::memcmp(name, kRunMarkerName.data(), kRunMarkerName.size()) == 0;
}

// Removes everything in dir_fd (links as links, never followed), keeping
// the marker when asked. Reads the directory again after each pass, since
// entries removed while it is read may hide others. Only system calls, so
// a signal handler may run it. True when nothing else is left.
bool empty_directory(int dir_fd, int depth, bool keep_marker) {
  alignas(8) char buffer[2048];
  for (;;) {
    if (::lseek(dir_fd, 0, SEEK_SET) != 0) return false;
    bool removed = false;
    bool left = false;
    for (;;) {
      const long got = read_dir_entries(dir_fd, buffer, sizeof buffer);
      if (got < 0) return false;
      if (got == 0) break;
      for (long at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (keep_marker && is_marker(name)) continue;
        if (::unlinkat(dir_fd, name, 0) == 0) {
          removed = true;
          continue;
        }
        if (errno == EISDIR && depth < kMaxDepth) {
          const int sub = ::openat(dir_fd, name, kOpenDirectory);
          if (sub >= 0) {
            empty_directory(sub, depth + 1, false);
            ::close(sub);
          }
          if (::unlinkat(dir_fd, name, AT_REMOVEDIR) == 0) {
            removed = true;
            continue;
          }
        }
        left = true;
      }
    }
    if (!left) return true;
    if (!removed) return false;
  }
}

// Empties the directory open as dir_fd, the marker last, then removes it
// as `name` in parent_fd: a removal cut short leaves a directory still
// known as a leftover of ours. Only system calls, as empty_directory.
bool remove_marked_directory(int parent_fd, const char* name, int dir_fd) {
  if (!empty_directory(dir_fd, 0, true)) return false;
  ::unlinkat(dir_fd, kRunMarkerName.data(), 0);
  return ::unlinkat(parent_fd, name, AT_REMOVEDIR) == 0;
}

// --- The marker ---

// Relative path as written -> size in bytes.
using Manifest = std::map<std::string, std::uintmax_t>;

void read_archive_entries(const fs::path& archive_file, bool seekable, Manifest& manifest) {
  const ArchiveReader reader = new_archive_reader();
  if (seekable) {
    archive_read_support_format_zip_seekable(reader.get());
  } else {
    archive_read_support_format_zip_streamable(reader.get());
  }
  if (archive_read_open_filename(reader.get(), archive_file.c_str(), 16384) != ARCHIVE_OK) return;
  archive_entry* entry = nullptr;
  while (archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
    const char* name = archive_entry_pathname(entry);
    if (name != nullptr && archive_entry_filetype(entry) == AE_IFREG) {
      // Exactly as the unpack writes it: I.dat and i.dat are two files.
      std::uintmax_t& size = manifest[name];
      size = std::max(size, static_cast<std::uintmax_t>(
                                std::max<la_int64_t>(0, archive_entry_size(entry))));
    }
    archive_read_data_skip(reader.get());
  }
}

// What a run will put into its data directory: the archive's files and the
// archive's own copy, data.exe.
Manifest expected_files(const fs::path& start) {
  Manifest manifest;
  const auto archive_file = find_entry(start, "data.dat");
  if (!archive_file || !regular_file_within(*archive_file, kMaxCopyBytes)) return manifest;
  read_archive_entries(*archive_file, true, manifest);
  if (manifest.empty()) read_archive_entries(*archive_file, false, manifest);
  std::error_code ec;
  manifest["data.exe"] = fs::file_size(*archive_file, ec);
  return manifest;
}

bool write_marker(const fs::path& dir) {
  std::ofstream out(dir / kRunMarkerName);
  out << kMarkerHeading << "\n"
      << "pid " << ::getpid() << "\n";
  for (const auto& [name, size] : expected_files(dir.parent_path())) {
    out << "file " << size << " " << name << "\n";
  }
  out.close();
  return !out.fail();
}

struct Marker {
  long pid = 0;
  Manifest files;
};

std::optional<Marker> read_marker(const fs::path& dir) {
  const fs::path file = dir / kRunMarkerName;
  if (!regular_file_within(file, kMaxListBytes)) return std::nullopt;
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
                                     : is_temporary_name(it->path().filename().string()) &&
                                           size <= largest) {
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
  const auto marker = read_marker(dir);
  if (!marker) return refusal(program, dir, "");
  if (process_alive(marker->pid)) {
    return refusal(program, dir,
                   " and is in use by a run of the magazine that is still going (process " +
                       std::to_string(marker->pid) + ")");
  }
  if (const auto foreign = first_foreign_path(dir, *marker)) {
    return refusal(program, dir,
                   " (left by an earlier run, but that run did not put " + foreign->string() +
                       " there)",
                   *foreign);
  }
  return std::nullopt;
}

std::string cannot_make(std::string_view program, const fs::path& start) {
  std::string text(program);
  text += ": cannot make its data directory in\n  ";
  text += start.string();
  text += "\nIt is read-only or the disk is full; nothing was unpacked or changed.\n";
  text += "Start ";
  text += program;
  text += " in a copy of the magazine directory that can be written to.";
  return text;
}

void print_lines(Runtime& rt, const std::string& message) {
  std::istringstream lines(message);
  std::string line;
  while (std::getline(lines, line)) rt.print_line(utf8_to_cp437(line));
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
    if (const auto failed = remove_leftover(dir)) {
      return refusal(program, dir, " (left by an earlier run; removing it failed: " + failed->message() + ")");
    }
  }
  return std::nullopt;
}

std::optional<std::string> stray_dk_copy_note(const fs::path& start, std::string_view program) {
  const auto found = find_entry(start, "dk.exe");
  constexpr std::uintmax_t kStubBytes = 4096;
  if (!found || !regular_file_within(*found, kStubBytes)) return std::nullopt;
  std::ifstream in(*found, std::ios::binary);
  const std::string contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const ProgramInfo* program_of_stub = program_for_stub(contents);
  if (program_of_stub == nullptr || program_of_stub->name != "dk") return std::nullopt;
  return std::string(program) + ": " + found->string() +
         " is a copy of the magazine's dk.exe, which a run cut off in its clean-up leaves.\n" +
         std::string(program) + " leaves it alone: delete it unless you put it there.";
}

bool prepare_start(const fs::path& start, std::string_view program) {
  if (const auto refusal = prepare_data_directory(start, program)) {
    std::cerr << *refusal << '\n';
    return false;
  }
  if (const auto note = stray_dk_copy_note(start, program)) std::cerr << *note << '\n';
  return true;
}

bool claim_data_directory(const fs::path& start) {
  const auto dir = find_entry(start, "data");
  std::error_code ec;
  if (!dir || !fs::is_directory(fs::symlink_status(*dir, ec)) || !fs::is_empty(*dir, ec) || ec) {
    return false;
  }
  const std::string name = dir->filename().string();
  if (name.size() >= sizeof own.name) return false;
  const int start_fd = ::open(start.c_str(), kOpenDirectory);
  if (start_fd < 0) return false;
  struct stat st {};
  if (::fstatat(start_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
    ::close(start_fd);
    return false;
  }
  own.claimed = 0;  // a claim before (tests run several) is forgotten, not removed
  own.dk_copy_expected = 0;
  if (own.start_fd >= 0) ::close(own.start_fd);
  own.start_fd = start_fd;
  std::memcpy(own.name, name.c_str(), name.size() + 1);
  own.device = st.st_dev;
  own.inode = st.st_ino;
  own.claimed = 1;
  if (!write_marker(*dir)) {
    remove_own_data_directory();
    return false;
  }
  return true;
}

bool is_own_data_directory(const fs::path& dir) {
  if (own.claimed == 0) return false;
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && st.st_dev == own.device && st.st_ino == own.inode;
}

bool remove_own_data_directory() {
  if (own.dk_copy_expected != 0) {
    // Still there when the run was cut off between the copy and its del.
    ::unlinkat(own.start_fd, own.dk_copy, 0);
    own.dk_copy_expected = 0;
  }
  if (own.claimed == 0) return true;
  const int dir_fd = ::openat(own.start_fd, own.name, kOpenDirectory);
  if (dir_fd < 0) {
    if (errno != ENOENT) return false;
    own.claimed = 0;  // gone already (dk.exe did its work)
    return true;
  }
  struct stat st {};
  if (::fstat(dir_fd, &st) != 0 || st.st_dev != own.device || st.st_ino != own.inode) {
    ::close(dir_fd);  // another directory stands under that name now: not ours
    own.claimed = 0;
    return true;
  }
  const bool removed = remove_marked_directory(own.start_fd, own.name, dir_fd);
  ::close(dir_fd);
  if (!removed) return false;
  own.claimed = 0;
  return true;
}

void unpack_issue(Runtime& rt, std::string_view program) {
  Machine& machine = rt.machine();
  const fs::path start = machine.dos.current_directory();
  own_start = start;
  problem.clear();
  bool claimed = false;
  {
    // Never there without being known as ours.
    const InterruptsHeld held;
    rt.run_command("md .\\data");
    claimed = claim_data_directory(start);
  }
  if (!claimed) {
    // The lines that follow would act in the starting directory itself.
    print_lines(rt, cannot_make(program, start));
    throw ProgramEnd{1};
  }
  machine.unpack_failure.clear();
  rt.run_command("copy data.dat .\\data\\data.exe >nul");
  rt.run_command("cd .\\data");
  if (!is_own_data_directory(machine.dos.current_directory())) return;
  const bool archive_copied = find_entry(machine.dos.current_directory(), "data.exe").has_value();
  rt.run_command("data.exe a >nul:");
  if (!archive_copied) {
    problem = "there is no data.dat in " + start.string() + " (or it is not a file of at most " +
              std::to_string(kMaxCopyBytes >> 20) + " MiB)";
  } else if (!machine.unpack_failure.empty()) {
    problem = machine.unpack_failure;
  }
}

std::optional<std::string> unpack_problem() {
  if (problem.empty()) return std::nullopt;
  return "data.dat could not be unpacked: " + problem;
}

bool prepare_clean_up(Runtime& rt) {
  Dos& dos = rt.machine().dos;
  if (is_own_data_directory(dos.current_directory()) && !find_entry(own_start, "dk.exe")) {
    // The copy takes the name the archive gave it.
    const auto dk = find_entry(dos.current_directory(), "dk.exe");
    const std::string name = dk ? dk->filename().string() : "";
    if (!name.empty() && name.size() < sizeof own.dk_copy) {
      own.dk_copy_expected = 0;
      std::memcpy(own.dk_copy, name.c_str(), name.size() + 1);
      own.dk_copy_expected = 1;
    }
    return true;
  }
  remove_own_data_directory();
  if (!own_start.empty()) dos.set_current_directory(own_start);
  return false;
}

void refuse_foreign_data_directory(Runtime& rt, std::string_view program) {
  const auto message = prepare_data_directory(rt.machine().dos.current_directory(), program);
  if (!message) return;
  print_lines(rt, *message);
  throw ProgramEnd{1};
}

}  // namespace lumo
