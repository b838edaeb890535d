#pragma once
// A machine without a terminal for the picture and music programs: display,
// keyboard, fake clock, captured standard output and a scratch directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/headless_host.h"
#include "platform/keyboard.h"
#include "platform/programs/program_io.h"
#include "tests/harness/paths.h"
#include "tests/harness/temp_dir.h"

namespace lumo::test {

// Standard output as a DOS teletype writes it onto the display, kept as text too.
class TeletypeOutput : public Output {
 public:
  explicit TeletypeOutput(Display& display) : display_(display) {}
  void write(std::string_view bytes) override {
    text += bytes;
    for (char ch : bytes) put(static_cast<std::uint8_t>(ch));
  }
  std::string text;

 private:
  void put(std::uint8_t ch) {
    int row = display_.cursor_row();
    int col = display_.cursor_col();
    if (ch == '\r') {
      col = 1;
    } else if (ch == '\n') {
      if (row == Display::kRows) {
        display_.scroll_up(1, Display::kRows, 0x07);
      } else {
        ++row;
      }
    } else {
      display_.put(row, col, ch, 0x07);
      if (++col > Display::kCols) {
        col = 1;
        if (row == Display::kRows) display_.scroll_up(1, Display::kRows, 0x07); else ++row;
      }
    }
    display_.set_hardware_cursor(row, col);
  }
  Display& display_;
};

class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override { host.attach(display, keyboard); }

  void write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(directory / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Names are looked up as the DOS layer does for plain names: any case.
  ProgramIo io() {
    return ProgramIo{display, keyboard, host, out,
                     [this](std::string_view name) -> std::optional<std::filesystem::path> {
                       for (const auto& entry : std::filesystem::directory_iterator(directory)) {
                         const std::string file = entry.path().filename().string();
                         if (file.size() == name.size() &&
                             std::equal(file.begin(), file.end(), name.begin(), [](char a, char b) {
                               return std::tolower(static_cast<unsigned char>(a)) ==
                                      std::tolower(static_cast<unsigned char>(b));
                             })) {
                           return entry.path();
                         }
                       }
                       return std::nullopt;
                     }};
  }

  // Fills the screen with a recognisable pattern, to see what a program left.
  void fill_screen(std::uint8_t ch, std::uint8_t attr) {
    for (int r = 1; r <= Display::kRows; ++r)
      for (int c = 1; c <= Display::kCols; ++c) display.put(r, c, ch, attr);
  }

  Display display;
  Keyboard keyboard;
  HeadlessHost host;
  TeletypeOutput out{display};
  test::TempDir temp;
  const std::filesystem::path& directory = temp.path();
};

// Compares a screen dump with tests/golden/media/NAME; LUMO_UPDATE_GOLDEN=1
// writes the file instead.
inline void expect_golden(const std::string& name, const std::string& dump) {
  const auto file = source_dir() / "tests" / "golden" / "media" / name;
  if (std::getenv("LUMO_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << dump;
    return;
  }
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << "missing golden file " << file << " (LUMO_UPDATE_GOLDEN=1 writes it)";
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(dump, expected) << "screen differs from " << file;
}

}  // namespace lumo::test
