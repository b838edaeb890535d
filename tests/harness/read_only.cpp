/*
 * Takes write access to a directory away for as long as an object lives. The constructor tries the
 * mode bits first, tests them by really making an entry, and turns to the immutable flag only when
 * that still succeeds.
 */
#include "tests/harness/read_only.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumo::test {
namespace {

namespace fs = std::filesystem;

bool can_create_in(const fs::path& dir) {
  const fs::path probe = dir / "probe";
  if (::mkdir(probe.c_str(), 0700) != 0) return false;
  ::rmdir(probe.c_str());
  return true;
}

// The flag that makes a directory refuse new entries also for root.
bool set_immutable(const fs::path& dir, bool on) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

ReadOnly::ReadOnly(fs::path dir) : dir_(std::move(dir)) {
  ::chmod(dir_.c_str(), 0555);
  if (can_create_in(dir_)) immutable_ = set_immutable(dir_, true);  // root ignores the mode
  works_ = !can_create_in(dir_);
}

ReadOnly::~ReadOnly() {
  // The flag goes first: while it is set, chmod on the directory fails, for root too.
  if (immutable_) set_immutable(dir_, false);
  ::chmod(dir_.c_str(), 0755);
}

}  // namespace lumo::test
