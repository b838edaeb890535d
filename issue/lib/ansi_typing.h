#pragma once
// What typing an art file through a conventional ANSI driver does to an
// 80x25 screen: the cells it writes, whether the screen scrolls, where the
// cursor ends, and which sequences it does not know. Typing stops at 1Ah.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::issue {

struct TypedCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const TypedCell&) const = default;
};

struct TypingEvent {
  std::size_t offset = 0;  // byte offset in the file
  int line = 1;            // 1 + the LF bytes before it
  std::string what;
};

class AnsiScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  // Types the bytes; events of this file go to the lists below.
  void type(std::string_view bytes);

  const TypedCell& at(int row, int col) const { return cells_[index(row, col)]; }
  bool written(int row, int col) const { return written_[index(row, col)]; }
  void forget_writes() { written_.fill(false); scrolls.clear(); unknown.clear(); }
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }

  std::vector<TypingEvent> scrolls;  // every scroll of the whole screen
  std::vector<TypingEvent> unknown;  // sequences or bytes a driver may take differently

 private:
  static int index(int row, int col) { return (row - 1) * kCols + (col - 1); }
  void put(std::uint8_t ch);
  void new_line();
  void sequence(char final, const std::vector<int>& params, bool private_mode);
  void select_graphics(const std::vector<int>& params);
  void note(std::vector<TypingEvent>& list, std::string what);

  std::array<TypedCell, kRows * kCols> cells_{};
  std::array<bool, kRows * kCols> written_{};
  int row_ = 1;
  int col_ = 1;
  int saved_row_ = 1;
  int saved_col_ = 1;
  std::uint8_t attr_ = 0x07;
  std::size_t offset_ = 0;
  int line_ = 1;
};

}  // namespace lumo::issue
