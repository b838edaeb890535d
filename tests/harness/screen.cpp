/*
 * Compares a display's text dump with a stored file and turns a difference into a readable test
 * failure. expect_screen takes the dump once, draws a picture if one is asked for, and then either
 * writes the file or compares with it. The comparison of the whole text decides the result;
 * dump_diff only explains a mismatch.
 */
#include "tests/harness/screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/png.h"
#include "tests/harness/paths.h"

namespace lumo::test {
namespace {

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Names the line of a dump: 1-25 glyph rows, 26 the separator, 27-51
// attribute rows, then the cursor.
std::string line_name(std::size_t index) {
  const int rows = Display::kRows;
  const int n = static_cast<int>(index) + 1;
  if (n <= rows) return "glyph row " + std::to_string(n);
  if (n == rows + 1) return "separator";
  // With 25 rows, index 25 gives n = 26, the separator, and index 26 gives n = 27, so 27 - 25 - 1
  // names attr row 1.
  if (n <= 2 * rows + 1) return "attr row " + std::to_string(n - rows - 1);
  return "cursor";
}

void write_picture_if_asked(const Display& display, std::string_view name) {
  const char* dir = std::getenv("LUMO_SCREEN_PNG_DIR");
  if (dir == nullptr || *dir == '\0') return;
  const std::filesystem::path file = std::filesystem::path(dir) / (std::string(name) + ".png");
  // A name with a slash in it, such as "menu/first", leads to a subfolder that may not exist yet.
  std::filesystem::create_directories(file.parent_path());
  if (!write_screen_png(display, file)) ADD_FAILURE() << "cannot write " << file;
}

bool update_requested() {
  const char* value = std::getenv("LUMO_UPDATE_GOLDEN");
  return value != nullptr && std::string_view(value) == "1";
}

}  // namespace

std::string dump_diff(std::string_view expected, std::string_view actual) {
  const std::vector<std::string> want = lines_of(expected);
  const std::vector<std::string> got = lines_of(actual);
  std::string out;
  // The longer dump sets the count, so missing and surplus lines are listed too, against "(none)".
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string w = i < want.size() ? want[i] : "(none)";
    const std::string g = i < got.size() ? got[i] : "(none)";
    if (w == g) continue;
    out += line_name(i) + ":\n  expected |" + w + "|\n  actual   |" + g + "|\n";
  }
  return out;
}

bool expect_screen(const Display& display, std::string_view name, std::source_location where) {
  const std::filesystem::path file =
      source_dir() / "tests" / "golden" / (std::string(name) + ".txt");
  const std::string actual = display.dump();
  write_picture_if_asked(display, name);
  // Update mode returns before the old file is read, so a missing or different golden file does
  // not fail the test.
  if (update_requested()) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << actual;
    return true;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << "no golden screen " << file << " (LUMO_UPDATE_GOLDEN=1 writes it); actual:\n"
                  << actual;
    return false;
  }
  std::stringstream expected;
  expected << in.rdbuf();
  if (expected.str() == actual) return true;
  // `where` is the caller's position, so the failure points at the test and not at this helper.
  ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << "screen differs from " << file << "\n" << dump_diff(expected.str(), actual);
  return false;
}

std::string screen_rows(const Display& display, int from, int to) {
  std::string out;
  for (int row = from; row <= to; ++row) {
    std::string line = display.row_text(row);
    // For "ab  " the last non-blank is at 1 and the erase starts at 2. In a blank row the search
    // gives npos, and npos + 1 wraps to 0, which clears the line.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

}  // namespace lumo::test
