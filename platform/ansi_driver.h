#pragma once
// The resident ANSI driver (what ansi.com /q loads), in three layers: a byte
// parser that cuts console output into text, control bytes and sequences; the
// driver state (cursor, attribute, saved position, wrap mode) that acts on
// them; and the display, which only stores cells. docs/dos.md lists the
// sequences the driver knows.
#include <array>
#include <cstdint>
#include <string_view>

namespace lumo {

class Display;
class Host;

// The parameters of one ESC [ ... sequence. As ANSI.SYS keeps them, each is
// one byte (value mod 256); a missing parameter reads as 0.
struct AnsiParams {
  static constexpr int kMax = 16;  // further parameters are dropped
  std::array<std::uint8_t, kMax> values{};
  int count = 0;

  std::uint8_t operator[](int i) const { return i < count ? values[i] : 0; }
};

// What the parser hands on.
class AnsiSink {
 public:
  virtual ~AnsiSink() = default;
  // A run of bytes to be shown as glyphs.
  virtual void text(std::string_view bytes) = 0;
  // CR, LF, BS or BEL, also when it stands inside a sequence.
  virtual void control(std::uint8_t byte) = 0;
  // ESC [ params final; final is any byte that ends the parameters.
  virtual void sequence(const AnsiParams& params, std::uint8_t final_byte) = 0;
};

// Layer one. Its state survives between writes, so a sequence may be split
// over several of them.
class AnsiParser {
 public:
  void feed(std::string_view bytes, AnsiSink& sink);

 private:
  enum class State { ground, escape, parameters, quoted };
  void start_sequence();
  void parameter_byte(std::uint8_t byte, AnsiSink& sink);
  // Here, not in the .cpp: the parameter loop runs them for most bytes of
  // a sequence and they must not cost a call.
  void digit(std::uint8_t byte) {
    if (!param_started_) {
      param_started_ = true;
      current_ = params_.count < AnsiParams::kMax ? params_.count++ : -1;
      if (current_ >= 0) params_.values[current_] = 0;
    }
    if (current_ >= 0) {
      std::uint8_t& value = params_.values[current_];
      value = static_cast<std::uint8_t>(value * 10 + (byte - '0'));  // one byte: mod 256
    }
  }
  void separator() {
    if (!param_started_ && params_.count < AnsiParams::kMax) params_.values[params_.count++] = 0;
    param_started_ = false;
  }

  State state_ = State::ground;
  AnsiParams params_{};
  bool param_started_ = false;
  int current_ = -1;  // the parameter its digits go to; -1 once the list is full
};

// Layers two and three: the driver's own state, writing to the display.
class AnsiDriver : private AnsiSink {
 public:
  AnsiDriver(Display& display, Host& host);

  // Console output while the driver is loaded.
  void write(std::string_view bytes);

  std::uint8_t attribute() const { return attr_; }
  bool wrap() const { return wrap_; }

 private:
  void text(std::string_view bytes) override;
  void control(std::uint8_t byte) override;
  void sequence(const AnsiParams& params, std::uint8_t final_byte) override;

  void line_feed();
  void move_cursor(const AnsiParams& params, int row_step, int col_step);
  void position_cursor(const AnsiParams& params);
  void erase_screen();
  void erase_line();
  void graphic_rendition(const AnsiParams& params);
  void set_mode(const AnsiParams& params, bool on);
  void commit_cursor();

  Display& display_;
  Host& host_;
  AnsiParser parser_{};
  int row_ = 1;  // the cursor while a write runs; the display's otherwise
  int col_ = 1;
  std::uint8_t attr_ = 0x07;
  int saved_row_ = 1;
  int saved_col_ = 1;
  bool wrap_ = true;
};

}  // namespace lumo
