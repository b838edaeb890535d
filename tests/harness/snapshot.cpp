/*
 * Walks a directory tree into a map from relative path to contents, so that two snapshots compare
 * with == whatever order the file system lists entries in.
 */
#include "tests/harness/snapshot.h"

#include <fstream>
#include <iterator>

namespace lumo::test {

namespace fs = std::filesystem;

std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::end(it); ++it) {
    const std::string name = fs::relative(it->path(), dir).generic_string();
    // Links come first because is_regular_file follows them and would record the target's bytes.
    if (it->is_symlink()) {
      tree[name] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      std::ifstream in(it->path(), std::ios::binary);
      tree[name] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    } else {
      tree[name] = "(dir)";
    }
  }
  return tree;
}

}  // namespace lumo::test
