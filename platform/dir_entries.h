#pragma once
// A directory's entries read with one system call, so that a signal handler
// may read them too.
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

namespace lumo {

// Fills buffer with the next records of dir_fd in the layout of the
// kernel's getdents64 (linux_dirent64): the bytes filled, 0 at the end, -1
// on an error.
inline long read_dir_entries(int dir_fd, char* buffer, std::size_t size) {
#ifdef __EMSCRIPTEN__
  // The page's build has no syscall(); its libc's getdents is the same call
  // with the same record layout.
  return ::getdents(dir_fd, reinterpret_cast<dirent*>(buffer), size);
#else
  return ::syscall(SYS_getdents64, dir_fd, buffer, size);
#endif
}

}  // namespace lumo
