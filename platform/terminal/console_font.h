#pragma once
// On the Linux console (a virtual terminal) the screen's font can be the
// font fon.com loaded: the console takes 256 glyphs of 8x16 and a map from
// the Unicode characters the renderer sends to code page 437 positions.
// The reader's own font and map are saved first and put back on every way
// out: leave(), and the exit guard's restore on signals and crashes.
//
// The kernel is reached through ConsoleFontDevice, so tests check the calls
// without a console.
#include <signal.h>

#include <array>
#include <cstdint>
#include <vector>

namespace lumo {

class Display;

struct ConsoleFont {
  unsigned width = 0;
  unsigned height = 0;
  unsigned charcount = 0;
  std::vector<std::uint8_t> data;  // as KDFONTOP has it: 32 rows a glyph, (width + 7) / 8 bytes a row
  bool operator==(const ConsoleFont&) const = default;
};

struct UnicodeToGlyph {
  std::uint16_t unicode = 0;
  std::uint16_t glyph = 0;
  bool operator==(const UnicodeToGlyph&) const = default;
};

// The console's font ioctls (KDFONTOP, GIO_UNIMAP, PIO_UNIMAPCLR, PIO_UNIMAP).
// The set calls must be async-signal-safe: a restore runs in signal handlers.
class ConsoleFontDevice {
 public:
  virtual ~ConsoleFontDevice() = default;
  virtual bool get_font(ConsoleFont& font) = 0;
  virtual bool set_font(const ConsoleFont& font) = 0;
  virtual bool get_map(std::vector<UnicodeToGlyph>& map) = 0;
  virtual bool set_map(const std::vector<UnicodeToGlyph>& map) = 0;
};

// The ioctls on a console's descriptor.
class IoctlConsoleFontDevice : public ConsoleFontDevice {
 public:
  explicit IoctlConsoleFontDevice(int fd) : fd_(fd) {}
  bool get_font(ConsoleFont& font) override;
  bool set_font(const ConsoleFont& font) override;
  bool get_map(std::vector<UnicodeToGlyph>& map) override;
  bool set_map(const std::vector<UnicodeToGlyph>& map) override;

 private:
  int fd_;
};

// The 256 glyphs of the display's font (or the ROM font) as the console takes them.
ConsoleFont console_font_of(const Display& display);
// Every code page 437 byte but 0 under the Unicode character it shows.
std::vector<UnicodeToGlyph> cp437_console_map();

class ConsoleFontKeeper {
 public:
  // Only when term is "linux" is the device asked; nothing is changed yet.
  ConsoleFontKeeper(ConsoleFontDevice& device, const char* term);
  ~ConsoleFontKeeper();
  ConsoleFontKeeper(const ConsoleFontKeeper&) = delete;
  ConsoleFontKeeper& operator=(const ConsoleFontKeeper&) = delete;

  // Saves the reader's font and map; false (and the keeper stays idle) when
  // this is no console or its font cannot be read.
  bool begin();
  bool active() const { return saved_; }

  // Puts the display's font into the console when it is not there yet.
  void show(const Display& display);

  // The reader's font and map back while the process is stopped; the next
  // show() after it continues puts the display's in again, changed or not.
  // Async-signal-safe: the exit guard's stop handler calls it.
  void give_back_while_stopped();

  // The reader's font and map back; once, however often it is called.
  // Async-signal-safe: the exit guard calls it from its handlers.
  void restore();

 private:
  ConsoleFontDevice& device_;
  bool linux_console_ = false;
  volatile bool saved_ = false;
  volatile sig_atomic_t changed_ = 0;  // the console shows the display's font
  ConsoleFont reader_font_;
  std::vector<UnicodeToGlyph> reader_map_;
  std::array<std::uint8_t, 256 * 16> shown_glyphs_{};  // what the console was given last
};

}  // namespace lumo
