#pragma once
// A directory of the fuzz target's own below the system's temporary
// directory, emptied before each input and removed when the target ends.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace lumo::fuzz {

class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumo-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ::abort();
    root_ = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // Removes everything below the root, which stays.
  void empty() const {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root_, ec)) {
      std::filesystem::remove_all(entry.path(), ec);
    }
  }

 private:
  std::filesystem::path root_;
};

// The one scratch directory of this process.
inline const Scratch& scratch() {
  static const Scratch instance;
  return instance;
}

}  // namespace lumo::fuzz
