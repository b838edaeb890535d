/*
 * Writes and reads the text marker that ties a run's directory to the process that made it.
 * marker_text gathers this process's identity from /proc and the list of files to expect from the
 * archive, one record a line. read_marker turns such lines back into a Marker, and still_running
 * compares an owner found there with what /proc shows now. Writer and reader agree only through
 * the heading and the words pid, start, boot and file, so a change on one side needs the same on
 * the other.
 */
#include "services/run_marker.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/archive_reader.h"
#include "platform/dos/names.h"
#include "platform/regular_file.h"
#include "services/marked_removal.h"

namespace fs = std::filesystem;

namespace lumo {
namespace {

constexpr std::string_view kMarkerHeading = "LUMO RUN MARKER 1";

// A missing or unreadable file gives an empty string: process_stat then finds no ')' and reports
// no process, and boot_id() comes back empty, which counts as unknown.
std::string first_line_of(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

struct ProcessStat {
  char state = '?';
  unsigned long long start_ticks = 0;
};

// /proc/PID/stat: the state (field 3) and the start time (field 22), read
// after the last ')', since the command's name may hold blanks and ')'.
std::optional<ProcessStat> process_stat(long pid) {
  const std::string line = first_line_of("/proc/" + std::to_string(pid) + "/stat");
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  ProcessStat stat;
  fields >> stat.state;
  std::string skipped;
  // The state was field 3, so the 18 words of fields 4 to 21 are passed over to reach field 22.
  for (int field = 4; field < 22; ++field) fields >> skipped;
  fields >> stat.start_ticks;
  if (fields.fail()) return std::nullopt;
  return stat;
}

std::string boot_id() { return first_line_of("/proc/sys/kernel/random/boot_id"); }

void read_archive_entries(const fs::path& archive_file, bool seekable, Manifest& manifest) {
  const ArchiveReader reader = new_archive_reader();
  if (seekable) {
    archive_read_support_format_zip_seekable(reader.get());
  } else {
    archive_read_support_format_zip_streamable(reader.get());
  }
  if (archive_read_open_filename(reader.get(), archive_file.c_str(), 16384) != ARCHIVE_OK) return;
  archive_entry* entry = nullptr;
  for (;;) {
    const int status = archive_read_next_header(reader.get(), &entry);
    // A warning still comes with a usable entry. The archive's end and any error stop the loop,
    // and the entries listed so far stay.
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) break;
    const char* name = archive_entry_pathname(entry);
    // Only what the unpack writes: a name with a line feed would list
    // more names than one.
    if (name != nullptr && dos_names::can_hold(name) && archive_entry_filetype(entry) == AE_IFREG) {
      // Exactly as the unpack writes it: I.dat and i.dat are two files.
      std::uintmax_t& size = manifest[name];
      // A name that occurs twice keeps its larger size; a new one starts from 0. The clamp comes
      // before the cast, which would turn a negative size into a huge one.
      size = std::max(size, static_cast<std::uintmax_t>(std::max<la_int64_t>(0, archive_entry_size(entry))));
    }
    archive_read_data_skip(reader.get());
  }
}

Manifest expected_files(const fs::path& start) {
  Manifest manifest;
  const auto archive_file = dos_names::find_entry(start, "data.dat");
  if (!archive_file || !regular_file_within(*archive_file, kMaxCopyBytes)) return manifest;
  read_archive_entries(*archive_file, true, manifest);
  // The front-to-back reader gets its turn only when the seekable one listed no file at all.
  if (manifest.empty()) read_archive_entries(*archive_file, false, manifest);
  std::error_code ec;
  manifest["data.exe"] = fs::file_size(*archive_file, ec);
  return manifest;
}

}  // namespace

std::optional<ProcessIdentity> identity_of(long pid) {
  const auto stat = process_stat(pid);
  if (!stat) return std::nullopt;
  return ProcessIdentity{pid, stat->start_ticks, boot_id()};
}

ProcessIdentity this_process() {
  return identity_of(::getpid()).value_or(ProcessIdentity{::getpid(), std::nullopt, boot_id()});
}

bool still_running(const ProcessIdentity& process) {
  // A different boot settles it before the id is looked up: whatever has that id now is another
  // process.
  if (!process.boot_id.empty() && process.boot_id != boot_id()) return false;
  const auto stat = process_stat(process.pid);
  if (!stat) return false;
  if (stat->state == 'Z' || stat->state == 'X') return false;  // ended, not yet reaped
  // With start 500 recorded, a process of the same id that started at tick 900 is a later one, so
  // the answer is false.
  return !process.start_ticks || *process.start_ticks == stat->start_ticks;
}

std::string marker_text(const fs::path& start) {
  const ProcessIdentity self = this_process();
  std::string text(kMarkerHeading);
  text += "\npid " + std::to_string(self.pid) + "\n";
  if (self.start_ticks) text += "start " + std::to_string(*self.start_ticks) + "\n";
  if (!self.boot_id.empty()) text += "boot " + self.boot_id + "\n";
  for (const auto& [name, size] : expected_files(start)) {
    // The name comes last because it may hold blanks: read_marker takes the rest of the line, so
    // "file 120 A B.TXT" gives 120 and "A B.TXT".
    text += "file " + std::to_string(size) + " " + name + "\n";
  }
  return text;
}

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
      fields >> marker.owner.pid;
    } else if (kind == "start") {
      unsigned long long ticks = 0;
      if (fields >> ticks) marker.owner.start_ticks = ticks;
    } else if (kind == "boot") {
      fields >> marker.owner.boot_id;
    } else if (kind == "file") {
      std::uintmax_t size = 0;
      fields >> size;
      std::string name;
      std::getline(fields >> std::ws, name);
      if (!name.empty()) marker.files[name] = size;
    }
  }
  // A marker without a readable pid line leaves 0 here and is rejected as a whole.
  if (marker.owner.pid <= 0) return std::nullopt;
  return marker;
}

}  // namespace lumo
