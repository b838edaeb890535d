#pragma once
// DOS console output: what a program's writes to standard output become on
// the screen. Without the resident ANSI driver the BIOS teletype draws the
// bytes; with it loaded (ansi.com /q) escape sequences are interpreted.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lumo {

class Display;
class Host;
class AnsiDriver;
class WorkClock;

class Console {
 public:
  // Every byte written costs the work clock its time.
  Console(Display& display, Host& host, WorkClock& work);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Writes bytes as DOS console output (no 1Ah handling: type stops there
  // itself), in pieces that end where the work clock passes a frame.
  void write(std::string_view bytes);

  void load_driver();
  void unload_driver();
  bool driver_loaded() const;

 private:
  void write_piece(std::string_view bytes);
  void show(std::string_view bytes);
  std::string expand_tabs(std::string_view bytes);
  void count_columns(std::string_view bytes);
  void advance_column(std::uint8_t byte);

  Display& display_;
  Host& host_;
  WorkClock& work_;
  std::unique_ptr<AnsiDriver> driver_;  // kept while unloaded: its state is its own
  bool driver_loaded_ = false;
  int dos_column_ = 0;  // DOS's own column count, for tab expansion
};

}  // namespace lumo
