// data.exe a: the issue archive unpacks itself. The file is a stub followed
// by a ZIP payload; libarchive's seekable ZIP reader finds the payload by its
// central directory at the end. Every entry is written under a temporary
// name and only renamed into place once the whole archive has been read, so
// a damaged archive leaves nothing behind.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/archive_reader.h"
#include "platform/dos/names.h"
#include "platform/dos/outputs.h"
#include "platform/machine.h"
#include "platform/regular_file.h"
#include "platform/programs/program.h"
#include "platform/fd_io.h"

namespace lumo {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kMaxTotalBytes = std::int64_t{256} << 20;
constexpr int kMaxEntries = 4096;

// A name as stored, if it is a plain relative path: no root, no drive, no
// "..", no empty or "." parts. Backslashes count as separators.
std::optional<fs::path> safe_relative(std::string_view stored) {
  if (stored.empty() || stored.find('\0') != std::string_view::npos) return std::nullopt;
  if (stored.front() == '/' || stored.front() == '\\') return std::nullopt;
  if (stored.find(':') != std::string_view::npos) return std::nullopt;
  fs::path relative;
  std::string part;
  const auto flush = [&]() -> bool {
    if (part == "..") return false;
    if (!part.empty() && part != ".") relative /= part;
    part.clear();
    return true;
  };
  for (const char c : stored) {
    if (c == '/' || c == '\\') {
      if (!flush()) return std::nullopt;
    } else {
      part += c;
    }
  }
  if (!flush() || relative.empty()) return std::nullopt;
  return relative;
}

// Names the run keeps its own files under (the data directory's marker,
// temporary files): an archive entry of such a name would pass for one.
bool names_run_file(const fs::path& relative) {
  for (const auto& part : relative) {
    if (part.string().starts_with(".lumo-")) return true;
  }
  return false;
}

// A refused name as the console can show it: a byte that is no printable
// ASCII (a line feed would start a line of its own) as '?'.
std::string printable(std::string name) {
  for (char& c : name) {
    if (c < 0x20 || c >= 0x7f) c = '?';
  }
  return name;
}

// Why a file could not be written: the disk, not the archive.
std::string cannot_write(const fs::path& target, int error) {
  if (error == ENOSPC || error == EDQUOT) return "the disk is full";
  return "cannot write " + target.filename().string() + ": " + std::strerror(error);
}

class Unpacker {
 public:
  Unpacker(fs::path destination, Output& out, WorkClock& work, std::string& failure)
      : destination_(std::move(destination)), out_(out), work_(work), failure_(failure) {}
  ~Unpacker() { discard(); }
  Unpacker(const Unpacker&) = delete;
  Unpacker& operator=(const Unpacker&) = delete;

  bool run(const fs::path& archive_file);

 private:
  struct Pending {
    fs::path temp;
    fs::path target;
  };

  bool entry(archive* a, archive_entry* e);
  bool make_directories(const fs::path& relative);
  bool extract_file(archive* a, const fs::path& target);
  bool fail(std::string_view why);
  void discard();
  void commit();

  fs::path destination_;
  Output& out_;
  WorkClock& work_;
  std::string& failure_;
  std::vector<Pending> pending_;
  std::vector<fs::path> created_dirs_;
  std::int64_t total_bytes_ = 0;
  int entries_ = 0;
  int refused_ = 0;
};

bool Unpacker::fail(std::string_view why) {
  failure_ = why;
  say(out_, std::string("data.exe: ") + std::string(why) + "; nothing was unpacked");
  discard();
  return false;
}

void Unpacker::discard() {
  std::error_code ec;
  for (const Pending& p : pending_) fs::remove(p.temp, ec);
  pending_.clear();
  for (auto it = created_dirs_.rbegin(); it != created_dirs_.rend(); ++it) fs::remove(*it, ec);
  created_dirs_.clear();
}

void Unpacker::commit() {
  for (const Pending& p : pending_) {
    if (::rename(p.temp.c_str(), p.target.c_str()) != 0) {
      say(out_, "data.exe: cannot write " + p.target.filename().string());
      std::error_code ec;
      fs::remove(p.temp, ec);
    }
  }
  pending_.clear();
  created_dirs_.clear();
}

bool Unpacker::run(const fs::path& archive_file) {
  // The archive is read from a descriptor of a regular file of bounded size.
  FileRefusal why = FileRefusal::none;
  const int fd = open_regular_file(archive_file, kMaxCopyBytes, &why);
  if (fd < 0) {
    return fail(why == FileRefusal::too_large ? "the archive is larger than 512 MiB"
                                              : "the archive cannot be read");
  }
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } const closer{fd};
  std::error_code size_ec;
  const std::uintmax_t archive_bytes = fs::file_size(archive_file, size_ec);
  work_.spend_bytes(size_ec ? 0 : archive_bytes, work_cost::kDiskByteNs);
  const ArchiveReader a = new_archive_reader();
  archive_read_support_format_zip_seekable(a.get());
  if (archive_read_open_fd(a.get(), fd, 1 << 16) != ARCHIVE_OK) {
    return fail("the archive is damaged or incomplete");
  }
  archive_entry* e = nullptr;
  int status = ARCHIVE_OK;
  // A warning is about the entry's name (one the locale cannot hold, a
  // UTF-8 name without a UTF-8 locale): the entry is read all the same,
  // and entry() refuses the name.
  while ((status = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
    if (++entries_ > kMaxEntries) return fail("the archive holds too many files");
    if (!entry(a.get(), e)) return false;
  }
  if (status != ARCHIVE_EOF) return fail("the archive is damaged or incomplete");
  commit();
  return true;
}

bool Unpacker::entry(archive* a, archive_entry* e) {
  const char* stored = archive_entry_pathname(e);
  const std::string name = stored != nullptr ? stored : "";
  const auto relative = dos_names::can_hold(name) ? safe_relative(name) : std::nullopt;
  const auto type = archive_entry_filetype(e);
  const bool link = archive_entry_hardlink(e) != nullptr || archive_entry_symlink(e) != nullptr;
  if (!relative || link || (type != AE_IFREG && type != AE_IFDIR) || names_run_file(*relative)) {
    // Never written: a path that leaves this directory, a name DOS cannot
    // hold (control bytes, UTF-8), a link, a device, a name of the run's
    // own files.
    // A UTF-8 name libarchive cannot convert without a UTF-8 locale comes
    // without its bytes.
    say(out_, name.empty() ? std::string("data.exe: refused a name that is not in DOS's character set")
                           : "data.exe: refused " + printable(name));
    ++refused_;
    return true;
  }
  if (type == AE_IFDIR) return make_directories(*relative);
  if (archive_entry_size_is_set(e) && archive_entry_size(e) > kMaxTotalBytes - total_bytes_) {
    return fail("the archive unpacks to more than 256 MiB");
  }
  if (!make_directories(relative->parent_path())) return false;
  return extract_file(a, destination_ / *relative);
}

bool Unpacker::make_directories(const fs::path& relative) {
  fs::path at = destination_;
  for (const auto& part : relative) {
    at /= part;
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(at, ec).type();
    if (type == fs::file_type::directory) continue;
    if (type != fs::file_type::not_found || !fs::create_directory(at, ec) || ec) {
      return fail("cannot create the directory " + relative.string());
    }
    created_dirs_.push_back(at);
  }
  return true;
}

bool Unpacker::extract_file(archive* a, const fs::path& target) {
  std::string temp = (target.parent_path() / ".lumo-unpack-XXXXXX").string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail(cannot_write(target, errno));
  pending_.push_back({temp, target});
  work_.spend(work_cost::kFileCreationNs);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  std::array<char, 1 << 16> buffer{};
  bool ok = true;
  int write_error = 0;  // the archive is fine, the disk is not
  for (;;) {
    const la_ssize_t got = archive_read_data(a, buffer.data(), buffer.size());
    if (got < 0) {
      ok = false;
      break;
    }
    if (got == 0) break;
    total_bytes_ += got;
    if (total_bytes_ > kMaxTotalBytes) {
      ::close(fd);
      return fail("the archive unpacks to more than 256 MiB");
    }
    errno = 0;
    if (!write_fully(fd, {buffer.data(), static_cast<std::size_t>(got)})) {
      write_error = errno != 0 ? errno : EIO;
      break;
    }
    work_.spend_bytes(static_cast<std::size_t>(got), work_cost::kInflateByteNs + work_cost::kDiskByteNs);
  }
  if (::close(fd) != 0 && write_error == 0) write_error = errno;
  if (!ok) return fail("the archive is damaged or incomplete");
  if (write_error != 0) return fail(cannot_write(target, write_error));
  return true;
}

}  // namespace

void run_sfx(ProgramCall& call) {
  if (call.args.empty() || !dos_names::iequals(call.args[0], "a")) {
    say(call.out, "Self-extracting issue archive: run it with the argument a to unpack it here.");
    return;
  }
  call.machine.unpack_failure.clear();
  Unpacker unpacker(call.machine.dos.current_directory(), call.out, call.machine.work,
                    call.machine.unpack_failure);
  unpacker.run(call.program_file);
}

}  // namespace lumo
