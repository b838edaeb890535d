#pragma once
// A scratch directory for a benchmark. The name carries the process id, so
// that two benchmarks running at once never share one, and every such
// directory is removed when the program ends.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumo::bench {

inline std::filesystem::path scratch_directory(const char* name) {
  namespace fs = std::filesystem;
  static std::vector<fs::path> made;
  if (made.empty()) {
    std::atexit([] {
      std::error_code ec;
      for (const fs::path& dir : made) fs::remove_all(dir, ec);
    });
  }
  fs::path dir = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  made.push_back(dir);
  return dir;
}

}  // namespace lumo::bench
