#pragma once
// A directory nothing can be created in or removed from, for root too (the
// immutable flag where the mode is not enough), for the tests of what a
// program does when it cannot write.
#include <filesystem>

namespace lumo::test {

class ReadOnly {
 public:
  explicit ReadOnly(std::filesystem::path dir);
  ~ReadOnly();
  ReadOnly(const ReadOnly&) = delete;
  ReadOnly& operator=(const ReadOnly&) = delete;
  // False when this file system lets anything be created all the same.
  bool works() const { return works_; }

 private:
  std::filesystem::path dir_;
  bool immutable_ = false;
  bool works_ = false;
};

}  // namespace lumo::test
