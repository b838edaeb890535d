#pragma once
// The screen as a VGA card drew it. In 80x25 colour text mode: 720x400
// pixels (9x16 a cell, the ninth dot column repeating the eighth for the
// line-drawing bytes 0xC0-0xDF, else background), the glyphs of the font
// loaded on the display (the ROM font when none is), blinking cells and the
// hardware cursor in their phase; pixels are the 16 text colours. In mode
// 13h: 640x400, each of the 320x200 pixels doubled both ways, in the DAC's
// colours. Both are shown at 4:3. Pixels are indices into palette(). The
// PNG writer, the window and the browser page all draw with this; it knows
// nothing of where the pixels go.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/blink_schedule.h"
#include "platform/display.h"
#include "platform/pc_colours.h"

namespace lumo {

// The phases come from the one blink schedule (platform/blink_schedule.h).

struct PixelRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  bool operator==(const PixelRect&) const = default;
  // The smallest rectangle holding both.
  PixelRect united(const PixelRect& other) const;
};

// A DAC colour as the card put it out: 6 bits to the full range, 63 as 255.
Rgb dac_rgb(DacColour colour);

class VgaPicture {
 public:
  static constexpr int kCellHeight = Display::kGlyphBytes;
  static constexpr int kHeight = Display::kRows * kCellHeight;  // 400
  // VGA rows of the cursor's underline in mode 3 (CRTC cursor start and end).
  static constexpr int kCursorTop = 13;
  static constexpr int kCursorBottom = 14;

  // cell_width 9 (720 pixels, as VGA showed text mode) or 8 (640).
  explicit VgaPicture(int cell_width = 9);

  int cell_width() const { return cell_width_; }
  // 720 or 640 in text mode (the cell width), 640 in mode 13h.
  int width() const { return graphics_ ? 2 * Display::kGraphicsWidth : cell_width_ * Display::kCols; }
  int height() const { return kHeight; }
  bool graphics() const { return graphics_; }
  // The colour of each pixel value: the text colours (0-15) or the DAC's.
  const std::array<Rgb, 256>& palette() const { return palette_; }

  // Redraws the cells (or mode 13h's pixels) that look different from what
  // the picture holds and returns the rectangle that holds every changed
  // pixel (empty when nothing changed). The first update, a change of mode
  // (which may change width()) and a change of the DAC draw everything.
  PixelRect update(const Display& display, VgaPhase phase);
  // The next update redraws every cell.
  void invalidate() { drawn_valid_ = false; }

  // Row by row, width() pixels a row.
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  std::uint8_t at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width() + x]; }

  // True when some cell blinks (bit 7 while the display blinks): only then
  // do the blinking cells' phase edges change the picture.
  static bool has_blinking_cells(const Display& display);

 private:
  // A cell as it was drawn: its glyph and the two colours it was drawn in
  // (a dark blinking cell has fg == bg), and whether the cursor was on it.
  struct Drawn {
    std::uint8_t ch = 0;
    std::uint8_t fg = 0;
    std::uint8_t bg = 0;
    bool cursor = false;
    bool operator==(const Drawn&) const = default;
  };
  void draw_cell(int row, int col, const Drawn& cell, const std::uint8_t* font);
  PixelRect update_text(const Display& display, VgaPhase phase);
  PixelRect update_graphics(const Display& display);
  // Switches the pixels' size and palette to the display's mode.
  void take_mode(bool graphics);

  int cell_width_ = 9;
  bool graphics_ = false;
  std::array<Rgb, 256> palette_{};
  std::vector<std::uint8_t> drawn_frame_;  // mode 13h's pixels as last drawn
  std::array<DacColour, 256> drawn_dac_{};
  std::vector<std::uint8_t> pixels_;
  std::array<Drawn, Display::kRows * Display::kCols> drawn_{};
  std::array<std::uint8_t, 256 * Display::kGlyphBytes> drawn_font_{};
  bool drawn_valid_ = false;
};

// The glyphs the card shows for a display: the loaded font, or the ROM font
// when none (or no whole font) is loaded.
const std::uint8_t* vga_font_of(const Display& display);

// The pixels of rect as RGBA bytes (R, G, B, 255), rect.w pixels a row: what
// an SDL texture of SDL_PIXELFORMAT_RGBA32 or a canvas's ImageData take.
void copy_rgba(const VgaPicture& picture, PixelRect rect, std::uint8_t* out);

}  // namespace lumo
