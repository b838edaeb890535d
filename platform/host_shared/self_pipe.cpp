/*
 * A pipe2 that fails leaves both ends at -1, which drain() and the destructor test before they use
 * them.
 */
#include "platform/host_shared/self_pipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace lumo {

SelfPipe::SelfPipe() {
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    read_fd_ = fds[0];
    write_fd_ = fds[1];
  }
}

SelfPipe::~SelfPipe() {
  if (read_fd_ >= 0) ::close(read_fd_);
  if (write_fd_ >= 0) ::close(write_fd_);
}

void SelfPipe::drain() const {
  char drain[64];
  // The non-blocking read fails once the pipe is empty, which ends the loop instead of putting the
  // host to sleep.
  while (read_fd_ >= 0 && ::read(read_fd_, drain, sizeof drain) > 0) {
  }
}

}  // namespace lumo
