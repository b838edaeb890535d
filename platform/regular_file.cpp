/*
 * Opens a path first and judges the open descriptor afterwards, so the type and size tested belong
 * to the very file that will be read.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumo {

int open_regular_file(const std::filesystem::path& path, std::uintmax_t max_bytes,
                      FileRefusal* why) {
  FileRefusal refusal = FileRefusal::none;
  // O_NONBLOCK: opening a FIFO without a writer must not wait for one.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0) {
    // Every failure of open counts as missing, a refused permission included.
    refusal = FileRefusal::missing;
  } else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    refusal = FileRefusal::not_regular;
  } else if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
    refusal = FileRefusal::too_large;
  } else {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  if (refusal != FileRefusal::none && fd >= 0) {
    ::close(fd);
    fd = -1;
  }
  // Written on success too, as none, so the caller need not preset it.
  if (why != nullptr) *why = refusal;
  return fd;
}

bool regular_file_within(const std::filesystem::path& path, std::uintmax_t max_bytes) {
  // Leaves out the reason, since only yes or no is wanted here.
  const int fd = open_regular_file(path, max_bytes);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace lumo
