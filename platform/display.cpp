/*
 * Keeps the state of an emulated VGA in memory: text cells, cursor, font, and the pixels and
 * colours of mode 13h. Text and pixels have separate stores, so a mode switch leaves the text
 * untouched. Methods that alter this state finish with changed(), which takes a new generation
 * number for renderers to compare; code that writes through at() has to call touch() itself.
 * Writing, blanking and scrolling also keep written_extent_ in step with the cells.
 */
#include "platform/display.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/cp437.h"

namespace lumo {

namespace {

// Entries are filled strictly in order through `at`: 16 text colours, 16 greys, then nine wheels
// of 6 legs by 4 steps, which makes 32 + 9 * 24 = 248.
std::array<DacColour, 256> make_default_dac() {
  std::array<DacColour, 256> dac{};
  constexpr std::uint8_t kText[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
      {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  constexpr std::uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  std::size_t at = 0;
  for (const auto& c : kText) dac[at++] = {c[0], c[1], c[2]};
  for (const std::uint8_t grey : kGreys) dac[at++] = {grey, grey, grey};
  // Each wheel: the low level, three between, the high level.
  constexpr std::uint8_t kWheels[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                          {0, 7, 14, 21, 28},  {14, 16, 20, 24, 28}, {20, 22, 24, 26, 28},
                                          {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  for (const auto& level : kWheels) {
    // From blue round to blue: each leg moves one channel up or down.
    std::array<int, 3> step = {0, 0, 4};  // red, green, blue as indices into level
    constexpr int kLegs[6][2] = {{0, +1}, {2, -1}, {1, +1}, {0, -1}, {2, +1}, {1, -1}};
    // The first leg raises red from pure blue: in the first wheel, entries 32 to 35 are (0,0,63),
    // (16,0,63), (31,0,63) and (47,0,63). A leg's end point is stored as the start of the next
    // leg, so no corner appears twice, and the last leg brings step back to blue.
    for (const auto& [channel, direction] : kLegs) {
      for (int i = 0; i < 4; ++i) {
        dac[at++] = {level[step[0]], level[step[1]], level[step[2]]};
        step[static_cast<std::size_t>(channel)] += direction;
      }
    }
  }
  return dac;  // 248-255 stay black
}

}  // namespace

const std::array<DacColour, 256>& default_dac() {
  static const std::array<DacColour, 256> kDac = make_default_dac();
  return kDac;
}

// One counter serves all displays, and the atomic add gives each caller a different number, even
// across threads. Relaxed order is enough because only the number's uniqueness matters; it does
// not publish any other memory.
std::uint64_t Display::fresh_generation() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

Display::Display() { mode_reset(); }

void Display::set_video_mode(VideoMode mode) {
  if (mode == VideoMode::text && video_mode_ == VideoMode::text) return;
  video_mode_ = mode;
  // Setting mode 13h while already in it blacks the frame and reloads the DAC again. Going back to
  // text leaves the pixels in place.
  if (mode == VideoMode::graphics) {
    graphics_pixels_.assign(static_cast<std::size_t>(kGraphicsWidth) * kGraphicsHeight, 0);
    dac_ = default_dac();
  }
  changed();
}

void Display::put_graphics_pixels(const std::vector<std::uint8_t>& pixels) {
  // Empty means that mode 13h was never set, so there is no frame to fill.
  if (graphics_pixels_.empty()) return;
  std::copy_n(pixels.begin(), std::min(pixels.size(), graphics_pixels_.size()), graphics_pixels_.begin());
  changed();
}

void Display::put_pixel(int x, int y, std::uint8_t colour) {
  if (graphics_pixels_.empty() || x < 0 || y < 0 || x >= kGraphicsWidth || y >= kGraphicsHeight) return;
  graphics_pixels_[static_cast<std::size_t>(y) * kGraphicsWidth + x] = colour;
  changed();
}

void Display::set_dac(int index, DacColour colour) {
  // The index wraps at 256 and each level keeps its low 6 bits: 64 becomes 0, not 63.
  dac_[static_cast<std::size_t>(index & 0xFF)] = {static_cast<std::uint8_t>(colour.r & 63),
                                                  static_cast<std::uint8_t>(colour.g & 63),
                                                  static_cast<std::uint8_t>(colour.b & 63)};
  changed();
}

void Display::put(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  Cell& cell = at(row, col);
  cell.ch = ch;
  cell.attr = attr;
  note_written(row, col);
  changed();
}

void Display::put_char(int row, int col, std::uint8_t ch) {
  at(row, col).ch = ch;
  note_written(row, col);
  changed();
}

void Display::put_run(int row, int col, std::string_view bytes, std::uint8_t attr) {
  // With col 78 and five bytes, 80 - 78 + 1 = 3 cells are written and the rest is dropped. col
  // must be 1 to 80, since the difference is made unsigned.
  const std::size_t count = std::min(bytes.size(), static_cast<std::size_t>(kCols - col + 1));
  Cell* cell = &at(row, col);
  for (std::size_t i = 0; i < count; ++i) cell[i] = Cell{static_cast<std::uint8_t>(bytes[i]), attr};
  if (count > 0) note_written(row, col + static_cast<int>(count) - 1);
  changed();
}

// Only raises the extent: a write at column 5 after one at column 40 leaves 40.
void Display::note_written(int row, int last_col) {
  int& extent = written_extent_[static_cast<std::size_t>(row - 1)];
  extent = std::max(extent, last_col);
}

void Display::scroll_up(int top, int bottom, std::uint8_t fill_attr) {
  if (top < 1 || bottom > kRows || top > bottom) return;
  // The ranges overlap, which std::copy allows because the destination starts before the source.
  // With top equal to bottom nothing is copied and the row is just blanked.
  std::copy(cells_.begin() + index(top + 1, 1), cells_.begin() + index(bottom, 1) + kCols,
            cells_.begin() + index(top, 1));
  std::fill(cells_.begin() + index(bottom, 1), cells_.begin() + index(bottom, 1) + kCols,
            Cell{' ', fill_attr});
  std::copy(written_extent_.begin() + top, written_extent_.begin() + bottom, written_extent_.begin() + top - 1);
  written_extent_[static_cast<std::size_t>(bottom - 1)] = 0;
  // Scroll number n sits in slot n % kScrollLog, so the slot is filled before the count goes up;
  // scroll 32 overwrites scroll 0.
  scroll_log_[scrolls_ % kScrollLog] = Scroll{top, bottom, fill_attr};
  ++scrolls_;
  changed();
}

void Display::clear_rows(int top, int bottom, std::uint8_t attr) {
  // Rows out of range are trimmed here, whereas scroll_up refuses them.
  top = std::max(top, 1);
  bottom = std::min(bottom, kRows);
  if (top > bottom) return;
  std::fill(cells_.begin() + index(top, 1), cells_.begin() + index(bottom, 1) + kCols,
            Cell{' ', attr});
  std::fill(written_extent_.begin() + top - 1, written_extent_.begin() + bottom, 0);
  changed();
}

void Display::set_hardware_cursor(int row, int col) {
  // The teletype starts from this position and indexes cells with it through at(), which checks no
  // bounds.
  cursor_row_ = std::clamp(row, 1, kRows);
  cursor_col_ = std::clamp(col, 1, kCols);
  changed();
}

void Display::load_font(std::string name, std::vector<std::uint8_t> glyphs) {
  font_name_ = std::move(name);
  font_glyphs_ = std::move(glyphs);
  changed();
}

// Also sets up a new display. The pixels, the DAC and the scroll log are left alone; the next
// switch to mode 13h refills the first two.
void Display::mode_reset() {
  cells_.fill(Cell{' ', 0x07});
  written_extent_.fill(0);
  cursor_row_ = 1;
  cursor_col_ = 1;
  font_name_.clear();
  font_glyphs_.clear();
  blink_enabled_ = true;
  video_mode_ = VideoMode::text;
  changed();
}

std::string Display::row_text(int row, int from, int to) const {
  std::string out;
  for (int col = from; col <= to; ++col) {
    const std::uint8_t ch = at(row, col).ch;
    append_utf8(out, ch == 0 ? U' ' : cp437_to_unicode(ch));
  }
  return out;
}

std::string Display::text() const {
  std::string out;
  for (int row = 1; row <= kRows; ++row) {
    out += row_text(row);
    out += '\n';
  }
  return out;
}

std::string Display::dump() const {
  std::string out = text();
  out += "--\n";
  char hex[3];
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      std::snprintf(hex, sizeof hex, "%02x", at(row, col).attr);
      out += hex;
    }
    out += '\n';
  }
  out += "cursor " + std::to_string(cursor_row_) + " " + std::to_string(cursor_col_) + "\n";
  return out;
}

}  // namespace lumo
