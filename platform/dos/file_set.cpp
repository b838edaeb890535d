#include "platform/dos/file_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <system_error>

#include "platform/dos/dos.h"
#include "platform/dos/names.h"
#include "platform/fd_io.h"
#include "platform/interrupts_held.h"
#include "platform/regular_file.h"

namespace lumo {

namespace fs = std::filesystem;

namespace {

bool is_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// At most kMaxCopyBytes, also of a file that grows while it is copied.
bool pump(int from_fd, int to_fd) {
  std::array<char, 1 << 16> buffer{};
  for (std::uintmax_t total = 0;;) {
    const ssize_t got = ::read(from_fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    total += static_cast<std::uintmax_t>(got);
    if (total > kMaxCopyBytes) return false;
    if (!write_fully(to_fd, {buffer.data(), static_cast<std::size_t>(got)})) return false;
  }
}

}  // namespace

FileSet find_files(const Dos& dos, std::string_view dos_name) {
  FileSet set;
  const auto [dir_name, name] = dos_names::split_last(dos_name);
  set.wildcard = dos_names::has_wildcard(name);
  if (!set.wildcard) {
    if (const auto file = dos.existing(dos_name); file && is_file(*file)) set.files.push_back(*file);
    return set;
  }
  const auto dir = dir_name.empty() ? std::optional<fs::path>(dos.current_directory())
                                    : dos.existing(dir_name);
  if (!dir) return set;
  for (const auto& entry : dos_names::matching_entries(*dir, name)) {
    // Looked up again by name, so a link that leads outside drive C: is left out.
    const auto checked = dos.existing(dir_name + entry.filename().string());
    if (checked && is_file(*checked)) set.files.push_back(*checked);
  }
  return set;
}

bool copy_file_contents(const fs::path& from, const fs::path& to) {
  // The temporary file may stand outside the data directory (a copy into
  // the reader's directory), where no clean-up would find it.
  const InterruptsHeld held;
  const int in = open_regular_file(from, kMaxCopyBytes);
  if (in < 0) return false;
  std::string temp = (to.parent_path() / ".lumo-copy-XXXXXX").string();
  const int out = ::mkstemp(temp.data());
  if (out < 0) {
    ::close(in);
    return false;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(out, 0666 & ~mask);
  bool ok = pump(in, out);
  ::close(in);
  ok = (::close(out) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), to.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace lumo
