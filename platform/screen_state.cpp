/*
 * Packs a display into a byte string of one fixed length and unpacks it again. Both directions
 * rely on the same offsets, so a change in the order of writing has to be made in the loader as
 * well. A missing font or graphics picture still takes up its room as zeros, which keeps the later
 * offsets constant.
 */
#include "platform/screen_state.h"

namespace lumo {

namespace {
constexpr std::size_t kCellBytes = Display::kRows * Display::kCols * 2;
constexpr std::size_t kFontBytes = 256 * Display::kGlyphBytes;
// The mode byte follows the cells, 6 flag bytes and the font: 4000 + 6 + 4096 = 8102.
constexpr std::size_t kModeAt = kCellBytes + 6 + kFontBytes;
constexpr std::size_t kFrameBytes = static_cast<std::size_t>(Display::kGraphicsWidth) * Display::kGraphicsHeight;
}  // namespace

std::vector<std::uint8_t> save_screen_state(const Display& display, VgaPhase phase) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(kScreenStateBytes);
  for (const Cell& cell : display.cells()) {
    bytes.push_back(cell.ch);
    bytes.push_back(cell.attr);
  }
  const std::vector<std::uint8_t>& font = display.font_glyphs();
  // A font of another size, an empty one included, is saved as none.
  const bool has_font = font.size() == kFontBytes;
  bytes.insert(bytes.end(),
               {static_cast<std::uint8_t>(display.blink_enabled()), static_cast<std::uint8_t>(display.cursor_row()),
                static_cast<std::uint8_t>(display.cursor_col()), static_cast<std::uint8_t>(phase.blink_lit),
                static_cast<std::uint8_t>(phase.cursor_lit), static_cast<std::uint8_t>(has_font)});
  if (has_font) bytes.insert(bytes.end(), font.begin(), font.end());
  else bytes.resize(kModeAt, 0);
  bytes.push_back(static_cast<std::uint8_t>(display.video_mode()));
  if (display.in_graphics_mode()) {
    const std::vector<std::uint8_t>& pixels = display.graphics_pixels();
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    for (const DacColour& c : display.dac()) bytes.insert(bytes.end(), {c.r, c.g, c.b});
  }
  // In text mode this supplies the zeros for the pixels and the DAC.
  bytes.resize(kScreenStateBytes, 0);
  return bytes;
}

bool load_screen_state(std::span<const std::uint8_t> bytes, Display& display, VgaPhase& phase) {
  if (bytes.size() != kScreenStateBytes) return false;
  // The font and graphics mode are set below only when the bytes hold them and are not cleared
  // there, so an earlier one has to go here.
  display.mode_reset();
  for (int row = 1; row <= Display::kRows; ++row) {
    for (int col = 1; col <= Display::kCols; ++col) {
      // Rows and columns count from 1 but bytes from 0: row 2, column 1 lies at 80 * 2 = 160.
      const std::size_t at = static_cast<std::size_t>((row - 1) * Display::kCols + col - 1) * 2;
      display.put(row, col, bytes[at], bytes[at + 1]);
    }
  }
  const auto* flags = bytes.data() + kCellBytes;
  display.set_blink_enabled(flags[0] != 0);
  display.set_hardware_cursor(flags[1], flags[2]);
  phase = VgaPhase{flags[3] != 0, flags[4] != 0};
  if (flags[5] != 0) {
    const auto font = bytes.subspan(kCellBytes + 6, kFontBytes);
    display.load_font("saved", std::vector<std::uint8_t>(font.begin(), font.end()));
  }
  if (bytes[kModeAt] == static_cast<std::uint8_t>(VideoMode::graphics)) {
    display.set_video_mode(VideoMode::graphics);
    const auto pixels = bytes.subspan(kModeAt + 1, kFrameBytes);
    display.put_graphics_pixels(std::vector<std::uint8_t>(pixels.begin(), pixels.end()));
    const auto dac = bytes.subspan(kModeAt + 1 + kFrameBytes, 256 * 3);
    for (int i = 0; i < 256; ++i) {
      const auto at = static_cast<std::size_t>(i) * 3;
      display.set_dac(i, DacColour{dac[at], dac[at + 1], dac[at + 2]});
    }
  }
  return true;
}

}  // namespace lumo
