#include "tests/harness/paths.h"

namespace lumo::test {

std::filesystem::path source_dir() { return LUMO_SOURCE_DIR; }
std::filesystem::path build_dir() { return LUMO_BUILD_DIR; }

}  // namespace lumo::test
