#pragma once
// A fresh magazine directory for a benchmark: the built issue copied into
// a scratch directory of its own (LUMO_BUILD_DIR, set by CMake).
#include <filesystem>

#include "bench/scratch_dir.h"

namespace lumo::bench {

inline std::filesystem::path fresh_magazine(const char* name) {
  std::filesystem::path dir = scratch_directory(name);
  for (const char* file : {"data.dat", "kvx.com"}) {
    std::filesystem::copy_file(std::filesystem::path(LUMO_BUILD_DIR) / "magazine" / file, dir / file);
  }
  return dir;
}

}  // namespace lumo::bench
