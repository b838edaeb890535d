// dk.exe NAME: removes the directory NAME, which must lie below the current
// directory, with everything in it. The walk goes by directory handles
// opened without following links, so a symbolic link is removed as a link
// and nothing outside the tree is ever touched, even if the tree changes
// while dk runs.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos/names.h"
#include "platform/dos/outputs.h"
#include "platform/machine.h"
#include "platform/programs/program.h"

namespace lumo {

namespace fs = std::filesystem;

namespace {

constexpr int kOpenDirectory = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class Handle {
 public:
  explicit Handle(int fd) : fd_(fd) {}
  ~Handle() {
    if (fd_ >= 0) ::close(fd_);
  }
  Handle(Handle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

std::vector<std::string> entry_names(int dir_fd) {
  std::vector<std::string> names;
  const int own = ::dup(dir_fd);
  DIR* dir = own >= 0 ? ::fdopendir(own) : nullptr;
  if (dir == nullptr) {
    if (own >= 0) ::close(own);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  // Hidden names last: a marker such as the magazine's .lumo-run is the
  // last to go, so a removal cut short leaves a directory still marked.
  std::stable_partition(names.begin(), names.end(), [](const std::string& n) { return n[0] != '.'; });
  return names;
}

bool is_directory_at(int dir_fd, const std::string& name) {
  struct stat st {};
  return ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// Removes the entry name of the directory dir_fd: a directory with all in
// it, anything else (a link too) by unlinking it. Returns the failures.
int remove_entry(int dir_fd, const std::string& name, Output& out) {
  if (!is_directory_at(dir_fd, name)) {
    if (::unlinkat(dir_fd, name.c_str(), 0) == 0) return 0;
    say(out, "dk.exe: cannot remove " + name);
    return 1;
  }
  const Handle sub(::openat(dir_fd, name.c_str(), kOpenDirectory));
  if (!sub.ok()) {
    say(out, "dk.exe: cannot open " + name);
    return 1;
  }
  int failures = 0;
  for (const std::string& inner : entry_names(sub.get())) failures += remove_entry(sub.get(), inner, out);
  if (failures == 0 && ::unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) != 0) {
    say(out, "dk.exe: cannot remove " + name);
    ++failures;
  }
  return failures;
}

bool below(const fs::path& relative) {
  return !relative.empty() && relative.is_relative() && *relative.begin() != ".." &&
         *relative.begin() != ".";
}

// The directory that holds the target, opened step by step from the current
// directory through real directories only.
Handle open_parent(const fs::path& base, const fs::path& parent_relative) {
  Handle at(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (const auto& part : parent_relative) {
    if (!at.ok()) break;
    at = Handle(::openat(at.get(), part.c_str(), kOpenDirectory));
  }
  return at;
}

}  // namespace

void run_dk(ProgramCall& call) {
  if (call.args.empty()) {
    say(call.out, "usage: dk.exe NAME (removes the directory NAME with all in it)");
    return;
  }
  const std::string& name = call.args[0];
  const std::string shown = dos_names::upper(name);
  const fs::path base = call.machine.dos.current_directory();
  const auto target = call.machine.dos.existing(name);
  if (!target) {
    say(call.out, "dk.exe: no directory " + shown);
    return;
  }
  const fs::path relative = target->lexically_normal().lexically_relative(base);
  if (!below(relative)) {
    say(call.out, "dk.exe: " + shown + " is not below this directory");
    return;
  }
  const Handle parent = open_parent(base, relative.parent_path());
  if (!parent.ok()) {
    say(call.out, "dk.exe: " + shown + " lies behind a link; nothing removed");
    return;
  }
  const std::string last = relative.filename().string();
  struct stat st {};
  if (::fstatat(parent.get(), last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    say(call.out, "dk.exe: no directory " + shown);
    return;
  }
  if (S_ISLNK(st.st_mode)) {
    // The link itself, never what it points to.
    const bool removed = ::unlinkat(parent.get(), last.c_str(), 0) == 0;
    say(call.out, "dk.exe: " + shown + (removed ? " was a link; the link was removed" : " is a link that could not be removed"));
    return;
  }
  if (!S_ISDIR(st.st_mode)) {
    say(call.out, "dk.exe: " + shown + " is not a directory");
    return;
  }
  if (remove_entry(parent.get(), last, call.out) != 0) {
    say(call.out, "dk.exe: " + shown + " could not be removed completely");
  }
}

}  // namespace lumo
