#pragma once
// Writing all of a buffer to a file descriptor: through interrupted calls
// and, on a non-blocking descriptor, by waiting until it takes more. Only
// write() and poll(), so signal handlers may use it too.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace lumo {

// False when the descriptor refuses the rest (a full disk, a closed terminal).
inline bool write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd output{fd, POLLOUT, 0};
      ::poll(&output, 1, 100);
      continue;
    }
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace lumo
