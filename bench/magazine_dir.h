#pragma once
// A fresh magazine directory for a benchmark: the built issue copied into
// a scratch directory of the given name (LUMO_BUILD_DIR, set by CMake).
#include <filesystem>

namespace lumo::bench {

inline std::filesystem::path fresh_magazine(const char* name) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / name;
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  for (const char* file : {"data.dat", "kvx.com"}) {
    fs::copy_file(fs::path(LUMO_BUILD_DIR) / "magazine" / file, dir / file);
  }
  return dir;
}

}  // namespace lumo::bench
