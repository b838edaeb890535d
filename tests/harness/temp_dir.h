#pragma once
// A fresh directory of the test's own.
#include <filesystem>

namespace lumo::test {

// A fresh directory below the system's temporary directory, removed with
// everything in it when this goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace lumo::test
