// dk.exe NAME: removes the directory NAME, which must lie below the current
// directory, with everything in it. Symbolic links are removed as links and
// never followed, so nothing outside the tree is touched.
#include <system_error>

#include "platform/dos/names.h"
#include "platform/dos/outputs.h"
#include "platform/machine.h"
#include "platform/programs/program.h"

namespace lumo {

namespace fs = std::filesystem;

namespace {

bool is_real_directory(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

// True when every step from base down to target is a directory, not a link.
bool only_directories_between(const fs::path& base, const fs::path& relative) {
  fs::path at = base;
  for (const auto& part : relative) {
    at /= part;
    if (!is_real_directory(at)) return false;
  }
  return true;
}

bool below(const fs::path& relative) {
  return !relative.empty() && *relative.begin() != ".." && *relative.begin() != "." &&
         relative.is_relative();
}

int remove_tree(const fs::path& dir, Output& out) {
  int failures = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path entry = it->path();
    if (is_real_directory(entry)) {
      failures += remove_tree(entry, out);
      continue;
    }
    std::error_code remove_ec;
    if (!fs::remove(entry, remove_ec)) {
      say(out, "dk.exe: cannot remove " + entry.filename().string());
      ++failures;
    }
  }
  if (ec) ++failures;
  std::error_code remove_ec;
  if (failures == 0 && !fs::remove(dir, remove_ec)) ++failures;
  return failures;
}

}  // namespace

void run_dk(ProgramCall& call) {
  if (call.args.empty()) {
    say(call.out, "usage: dk.exe NAME (removes the directory NAME with all in it)");
    return;
  }
  const std::string& name = call.args[0];
  const fs::path base = call.machine.dos.current_directory();
  const auto target = call.machine.dos.existing(name);
  if (!target) {
    say(call.out, "dk.exe: no directory " + dos_names::upper(name));
    return;
  }
  const fs::path relative = target->lexically_normal().lexically_relative(base);
  if (!below(relative)) {
    say(call.out, "dk.exe: " + dos_names::upper(name) + " is not below this directory");
    return;
  }
  const fs::path parent_relative = relative.parent_path();
  if (!only_directories_between(base, parent_relative)) {
    say(call.out, "dk.exe: " + dos_names::upper(name) + " lies behind a link; nothing removed");
    return;
  }
  std::error_code ec;
  const fs::file_type type = fs::symlink_status(*target, ec).type();
  if (type == fs::file_type::symlink) {
    fs::remove(*target, ec);  // the link itself, never what it points to
    say(call.out, "dk.exe: " + dos_names::upper(name) + " was a link; the link was removed");
    return;
  }
  if (type != fs::file_type::directory) {
    say(call.out, "dk.exe: " + dos_names::upper(name) + " is not a directory");
    return;
  }
  if (remove_tree(*target, call.out) != 0) {
    say(call.out, "dk.exe: " + dos_names::upper(name) + " could not be removed completely");
  }
}

}  // namespace lumo
