/*
 * Makes a uniquely named directory and removes its tree at the end, ignoring removal errors since
 * a destructor must not throw.
 */
#include "tests/harness/temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace lumo::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lumo-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temp dir");
  // mkdtemp has replaced the X's in place.
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace lumo::test
