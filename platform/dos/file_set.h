#pragma once
// The files a DOS name with or without wildcards stands for.
#include <filesystem>
#include <string_view>
#include <vector>

namespace lumo {

class Dos;

struct FileSet {
  std::vector<std::filesystem::path> files;  // regular files only, sorted
  bool wildcard = false;                     // the last part held "*" or "?"
};

FileSet find_files(const Dos& dos, std::string_view dos_name);

// Writes a file's contents under a temporary name beside `to` and renames it
// into place when complete, so a failed copy leaves no half-written file;
// an interrupt signal waits until it is done (interrupts_held.h).
bool copy_file_contents(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace lumo
