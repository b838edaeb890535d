#pragma once
// The PC's VGA as the programs see it: the 80x25 colour text screen (video
// memory and the CRT controller) and mode 13h, 320x200 pixels of one byte
// each through the 256 colours of the DAC. Rows and columns of the text
// screen count from 1; pixels from 0.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumo {

// One cell as video memory holds it. attr = background * 16 + foreground,
// +128 for a blinking cell.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// The video modes the BIOS's set-mode call (int 10h, AH=00h) is asked for.
enum class VideoMode : std::uint8_t {
  text = 0x03,      // 80x25 colour text
  graphics = 0x13,  // 320x200 in 256 colours
};

// One DAC register: red, green and blue of 6 bits each (0-63).
struct DacColour {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const DacColour&) const = default;
};

// The DAC as the BIOS loads it for mode 13h: the 16 text colours, 16 greys,
// nine wheels of 24 hues (three brightnesses, three saturations each), and
// eight blacks.
const std::array<DacColour, 256>& default_dac();

class Display {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  static constexpr int kGlyphBytes = 16;  // 8x16 glyphs, one byte per pixel row

  Display();

  Cell& at(int row, int col) { return cells_[index(row, col)]; }
  const Cell& at(int row, int col) const { return cells_[index(row, col)]; }
  void put(int row, int col, std::uint8_t ch, std::uint8_t attr);
  // A character only: the cell keeps its attribute (the BIOS teletype).
  void put_char(int row, int col, std::uint8_t ch);
  // Cells from `col` on in one attribute (at most to column 80).
  void put_run(int row, int col, std::string_view bytes, std::uint8_t attr);

  // The last column written on the row since it was last blanked, 0 for
  // none: a host that writes rows as lines keeps the blanks a program wrote
  // at a line's end and leaves out those it never wrote.
  int written_extent(int row) const { return written_extent_[static_cast<std::size_t>(row - 1)]; }

  // Scrolls rows top..bottom up by one; the freed bottom row is blank in fill_attr.
  void scroll_up(int top, int bottom, std::uint8_t fill_attr);
  // Blanks rows top..bottom (all 80 columns) in attr.
  void clear_rows(int top, int bottom, std::uint8_t attr);

  // The hardware cursor, shared by everything that writes to the screen.
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  void set_hardware_cursor(int row, int col);

  // The font slot: "" is the ROM font; otherwise the code fon.com loaded
  // ("med", "ROM" ...) and its 256 glyphs of 16 bytes.
  const std::string& font_name() const { return font_name_; }
  const std::vector<std::uint8_t>& font_glyphs() const { return font_glyphs_; }
  void load_font(std::string name, std::vector<std::uint8_t> glyphs);

  // What "mode co80" does: all cells blank in 7 on 0, cursor home, the ROM
  // font back, blinking on, text mode.
  void mode_reset();

  // The BIOS's set-mode call as a program of the day made it. Mode 13h: the
  // frame buffer black, the DAC at the BIOS's default colours. Mode 3 again
  // after it: the text screen as it stood (cells, cursor, blinking) and the
  // font kept, as a resident font loader kept it; the card keeps text memory
  // apart from the frame buffer here. Mode 3 in mode 3 changes nothing.
  void set_video_mode(VideoMode mode);
  VideoMode video_mode() const { return video_mode_; }
  bool in_graphics_mode() const { return video_mode_ == VideoMode::graphics; }

  static constexpr int kGraphicsWidth = 320;
  static constexpr int kGraphicsHeight = 200;
  // Mode 13h's frame buffer at A000h: 320x200 colour numbers, row by row.
  const std::vector<std::uint8_t>& graphics_pixels() const { return graphics_pixels_; }
  // Copies a whole frame (kGraphicsWidth x kGraphicsHeight bytes; shorter
  // ones fill from the top left) at once, as a program's block move did.
  void put_graphics_pixels(const std::vector<std::uint8_t>& pixels);
  void put_pixel(int x, int y, std::uint8_t colour);
  const std::array<DacColour, 256>& dac() const { return dac_; }
  void set_dac(int index, DacColour colour);

  // Bit 7 of the attribute blinks (true) or selects bright backgrounds.
  bool blink_enabled() const { return blink_enabled_; }
  void set_blink_enabled(bool on) {
    blink_enabled_ = on;
    changed();
  }

  // Rises with every change, so a renderer can skip an unchanged screen: a
  // number no other state of any display had (a copy shares it until either
  // changes), so a renderer that outlives a display cannot take another
  // display's state for the one it drew.
  std::uint64_t generation() const { return generation_; }
  void touch() { changed(); }

  const std::array<Cell, kRows * kCols>& cells() const { return cells_; }

  // The last scrolls of scroll_up, for a renderer that moves what a terminal
  // shows instead of sending the rows again. scroll(n) for n from
  // scrolls() - kScrollLog (or 0) to scrolls() - 1.
  struct Scroll {
    int top = 1;
    int bottom = kRows;
    std::uint8_t fill_attr = 0x07;
  };
  static constexpr std::uint64_t kScrollLog = 32;
  std::uint64_t scrolls() const { return scrolls_; }
  Scroll scroll(std::uint64_t n) const { return scroll_log_[n % kScrollLog]; }

  // The text screen whatever the mode. Readable dump: 25 lines of glyphs (UTF-8), a line "--", 25 lines of 160
  // hex digits (each cell's attribute), then "cursor ROW COLUMN".
  std::string dump() const;
  // Just the 25 glyph lines, trailing blanks kept.
  std::string text() const;
  // One row's glyphs as UTF-8 (columns from..to).
  std::string row_text(int row, int from = 1, int to = kCols) const;

 private:
  static int index(int row, int col) { return (row - 1) * kCols + (col - 1); }

  void note_written(int row, int last_col);
  void changed() { generation_ = fresh_generation(); }
  static std::uint64_t fresh_generation();

  std::array<Cell, kRows * kCols> cells_{};
  std::array<int, kRows> written_extent_{};
  int cursor_row_ = 1;
  int cursor_col_ = 1;
  std::string font_name_;
  std::vector<std::uint8_t> font_glyphs_;
  bool blink_enabled_ = true;
  VideoMode video_mode_ = VideoMode::text;
  std::vector<std::uint8_t> graphics_pixels_;  // empty until mode 13h is first set
  std::array<DacColour, 256> dac_{};
  std::uint64_t generation_ = 0;
  std::array<Scroll, kScrollLog> scroll_log_{};
  std::uint64_t scrolls_ = 0;
};

}  // namespace lumo
