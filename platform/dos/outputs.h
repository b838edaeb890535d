#pragma once
// The three places a command line's output goes.
#include <filesystem>
#include <string_view>

#include "platform/programs/program.h"

namespace lumo {

class Console;

class ConsoleOutput : public Output {
 public:
  explicit ConsoleOutput(Console& console) : console_(console) {}
  void write(std::string_view bytes) override;

 private:
  Console& console_;
};

// The device NUL: everything is discarded, complaints too.
class NulOutput : public Output {
 public:
  void write(std::string_view) override {}
};

// "> name" creates or empties the file, ">> name" appends to it.
class FileOutput : public Output {
 public:
  FileOutput(const std::filesystem::path& file, bool append);
  ~FileOutput() override;
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

  bool is_open() const { return fd_ >= 0; }
  void write(std::string_view bytes) override;

 private:
  int fd_ = -1;
};

// Writes a line of text and DOS's line end.
void say(Output& out, std::string_view line);

}  // namespace lumo
