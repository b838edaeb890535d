#include "services/data_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/dos/names.h"
#include "platform/fd_io.h"
#include "services/marked_removal.h"
#include "services/run_marker.h"

namespace fs = std::filesystem;

namespace lumo {
namespace {

// The one pointer the signal path needs.
std::atomic<DataDirectory*> claimed_last{nullptr};
static_assert(std::atomic<DataDirectory*>::is_always_lock_free);

}  // namespace

DataDirectory::~DataDirectory() {
  DataDirectory* self = this;
  claimed_last.compare_exchange_strong(self, nullptr);
  if (start_fd_ >= 0) ::close(start_fd_);
}

DataDirectory::Claim DataDirectory::claim(const fs::path& start) {
  const auto dir = dos_names::find_entry(start, "data");
  if (!dir) return Claim::none;
  // Made before the directory is looked at, so the marker is written at once.
  const std::string marker = marker_text(start);
  const std::string name = dir->filename().string();
  const int start_fd = ::open(start.c_str(), kOpenDirectory);
  if (start_fd < 0) return Claim::none;
  const int dir_fd = name.size() < sizeof name_ ? ::openat(start_fd, name.c_str(), kOpenDirectory) : -1;
  struct stat st {};
  if (dir_fd < 0 || ::fstat(dir_fd, &st) != 0) {
    if (dir_fd >= 0) ::close(dir_fd);
    ::close(start_fd);
    return Claim::taken;
  }
  // Exclusive: of two runs that found the directory empty, one makes it.
  const int marker_fd =
      ::openat(dir_fd, kRunMarkerName.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  const int made_errno = errno;
  bool empty = true;
  if (marker_fd >= 0) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(*dir, ec)) {
      if (entry.path().filename() != kRunMarkerName) empty = false;
    }
    if (ec) empty = false;
  }
  ::close(dir_fd);
  if (marker_fd < 0 || !empty) {
    if (marker_fd >= 0) {
      ::close(marker_fd);
      ::unlinkat(start_fd, (name + "/" + std::string(kRunMarkerName)).c_str(), 0);
    }
    const bool unmarked = marker_fd < 0 && made_errno != EEXIST;
    // An empty directory holds nothing of anyone's: the one md made goes.
    if (unmarked) ::unlinkat(start_fd, name.c_str(), AT_REMOVEDIR);
    ::close(start_fd);
    return unmarked ? Claim::unmarked : Claim::taken;
  }
  claimed_ = 0;  // a claim before (tests run several) is forgotten, not removed
  dk_copy_expected_ = 0;
  if (start_fd_ >= 0) ::close(start_fd_);
  start_fd_ = start_fd;
  std::memcpy(name_, name.c_str(), name.size() + 1);
  device_ = st.st_dev;
  inode_ = st.st_ino;
  claimed_ = 1;
  start_ = start;
  claimed_last.store(this);
  const bool written = write_fully(marker_fd, marker);
  if (::close(marker_fd) != 0 || !written) {
    remove();
    return Claim::unmarked;
  }
  return Claim::claimed;
}

fs::path DataDirectory::path() const { return start_ / name_; }

bool DataDirectory::owns(const fs::path& dir) const {
  if (claimed_ == 0) return false;
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

void DataDirectory::expect_dk_copy(const std::string& name) {
  if (name.empty() || name.size() >= sizeof dk_copy_) return;
  dk_copy_expected_ = 0;
  std::memcpy(dk_copy_, name.c_str(), name.size() + 1);
  dk_copy_expected_ = 1;
}

bool DataDirectory::remove() {
  if (dk_copy_expected_ != 0) {
    // Still there when the run was cut off between the copy and its del.
    ::unlinkat(start_fd_, dk_copy_, 0);
    dk_copy_expected_ = 0;
  }
  if (claimed_ == 0) return true;
  const int dir_fd = ::openat(start_fd_, name_, kOpenDirectory);
  if (dir_fd < 0) {
    remove_error_ = errno;
    if (errno != ENOENT) return false;
    remove_error_ = 0;
    claimed_ = 0;  // gone already (dk.exe did its work)
    return true;
  }
  struct stat st {};
  if (::fstat(dir_fd, &st) != 0 || st.st_dev != device_ || st.st_ino != inode_) {
    ::close(dir_fd);  // another directory stands under that name now: not ours
    claimed_ = 0;
    return true;
  }
  const bool removed = remove_marked_directory(start_fd_, name_, dir_fd);
  remove_error_ = removed ? 0 : errno;
  ::close(dir_fd);
  if (!removed) return false;
  claimed_ = 0;
  return true;
}

bool remove_claimed_data_directory() {
  DataDirectory* claimed = claimed_last.load();
  return claimed == nullptr || claimed->remove();
}

}  // namespace lumo
