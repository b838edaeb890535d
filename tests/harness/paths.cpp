/*
 * Gives the tests their source and build directories, fixed at compile time by two macros, and
 * copies the magazine's two data files.
 */
#include "tests/harness/paths.h"

namespace lumo::test {

std::filesystem::path source_dir() { return LUMO_SOURCE_DIR; }
std::filesystem::path build_dir() { return LUMO_BUILD_DIR; }
std::filesystem::path magazine_dir() { return build_dir() / "magazine"; }

bool copy_magazine(const std::filesystem::path& dir) {
  const std::filesystem::path magazine = magazine_dir();
  std::error_code ec;
  for (const char* name : {"data.dat", "kvx.com"}) {
    std::filesystem::copy_file(magazine / name, dir / name,
                               std::filesystem::copy_options::overwrite_existing, ec);
    // The first failure ends the copying; a file copied before it stays.
    if (ec) return false;
  }
  return true;
}

}  // namespace lumo::test
