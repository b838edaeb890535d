/*
 * Empties a directory through its open descriptor and then removes it by name from its parent. The
 * marker goes last, so a removal cut short leaves a directory that a later start can still
 * recognise and finish. Entries are read into a stack buffer and nothing is allocated here, as a
 * signal handler requires.
 */
#include "services/marked_removal.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dir_entries.h"

namespace lumo {
namespace {

struct LinuxDirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

// Bounds the stack: depths 0 to 32 each hold a 2048-byte buffer, about 66 KiB together. A
// directory nested deeper is left, and the removal fails.
constexpr int kMaxDepth = 32;

bool is_marker(const char* name) {
  return std::strlen(name) == kRunMarkerName.size() &&
         std::memcmp(name, kRunMarkerName.data(), kRunMarkerName.size()) == 0;
}

// Removes everything in dir_fd, keeping the marker when asked. Reads the
// directory again after each pass, since entries removed while it is read
// may hide others. True when nothing else is left.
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
        // Without AT_REMOVEDIR a link is removed itself, not its target, and a directory fails
        // with EISDIR, which selects the branch below.
        if (::unlinkat(dir_fd, name, 0) == 0) {
          removed = true;
          continue;
        }
        if (errno == EISDIR && depth < kMaxDepth) {
          const int sub = ::openat(dir_fd, name, kOpenDirectory);
          if (sub >= 0) {
            // The result can be ignored: if anything is left inside, the AT_REMOVEDIR below fails.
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
    // A pass that removed nothing would only repeat itself, so the loop ends here.
    if (!removed) return false;
  }
}

}  // namespace

bool remove_marked_directory(int parent_fd, const char* name, int dir_fd) {
  if (!empty_directory(dir_fd, 0, true)) return false;
  ::unlinkat(dir_fd, kRunMarkerName.data(), 0);
  return ::unlinkat(parent_fd, name, AT_REMOVEDIR) == 0;
}

}  // namespace lumo
