#pragma once
// A fresh headless machine whose current directory is an empty temporary
// directory, removed again after the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "platform/headless_host.h"
#include "platform/machine.h"
#include "tests/harness/temp_dir.h"

namespace lumo::test {

class DosFixture : public ::testing::Test {
 public:
  void SetUp() override {
    temp_.emplace();
    root_ = temp_->path();
    machine_ = std::make_unique<Machine>(host_, root_);
  }
  void TearDown() override {
    machine_.reset();
    temp_.reset();
  }

  // A fresh machine on a fresh directory, for each case of a table.
  void reset() {
    TearDown();
    SetUp();
  }

  Machine& machine() { return *machine_; }
  Display& display() { return machine_->display; }
  const std::filesystem::path& root() const { return root_; }

  void run(std::string_view line) { machine_->dos.run(line); }

  void write_file(const std::filesystem::path& relative, std::string_view contents) {
    const auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
  }
  std::string read_file(const std::filesystem::path& relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool exists(const std::filesystem::path& relative) const {
    std::error_code ec;
    return std::filesystem::symlink_status(root_ / relative, ec).type() !=
           std::filesystem::file_type::not_found;
  }
  // The screen's first row, trailing blanks removed.
  std::string row(int r) const {
    std::string text = machine_->display.row_text(r);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  bool screen_blank() const {
    for (int r = 1; r <= Display::kRows; ++r) {
      if (!row(r).empty()) return false;
    }
    return true;
  }

  HeadlessHost host_;
  std::optional<TempDir> temp_;
  std::filesystem::path root_;
  std::unique_ptr<Machine> machine_;
};

}  // namespace lumo::test
