#pragma once
// The display as the VGA picture in a terminal that draws pixels: kitty
// graphics or sixel over the 80x25 cell area the text renderer would use.
// Keeps what the terminal shows and sends only the cells that look
// different, as a few rectangles of the picture placed at their cells; rows
// that only moved (a text window scrolling) are moved by the terminal's own
// scroll region.
// Pure: the host writes the bytes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/terminal/pixel_image.h"
#include "platform/terminal/pixel_mode.h"
#include "platform/vga_picture.h"

namespace lumo {

class PixelRenderer {
 public:
  // mode: kitty or sixel; cell: the terminal's cell in pixels.
  PixelRenderer(PixelMode mode, CellPixels cell);

  PixelMode mode() const { return mode_; }
  CellPixels cell() const { return cell_; }
  // The terminal's size in cells: the screen is centred in it, as the text
  // renderer centres it.
  void set_terminal_size(int cols, int rows);
  // What the terminal shows is unknown: the next frame clears and sends all.
  void invalidate();

  // The bytes that bring the terminal up to the display in phase; empty
  // when it already shows that.
  std::string frame(const Display& display, VgaPhase phase);
  // The bytes that take the pictures away (kitty deletes its images; sixel
  // pixels go with the cells the text renderer writes over them).
  std::string removal();

  // The changed cells between what was sent and the picture now, as
  // rectangles: one per run of rows whose changed columns overlap.
  static std::vector<CellRect> changed_rects(const std::vector<std::uint8_t>& before,
                                             const std::vector<std::uint8_t>& after, int cell_width, PixelRect within);
  // Whether a phase edge can change what the display looks like: a cell
  // blinks, or the cursor's underline shows on its cell.
  static bool phase_edges_matter(const Display& display);
  // Whether the cursor's underline shows on its cell (its colours differ
  // and the glyph leaves its rows free).
  static bool cursor_shows(const Display& display);

 private:
  struct Placed {
    std::uint32_t id = 0;
    CellRect cells;
  };
  // More images than this lying on top of each other: the next frame sends
  // the whole screen again, and the rest go.
  static constexpr std::size_t kMaxKittyImages = 48;

  // Rows of the screen moved by the terminal: a scroll region of whole rows.
  struct Scroll {
    int top = 0;
    int rows = 0;
    int by = 0;  // rows the content moves up (down when negative)
  };
  void send_rect(std::string& out, CellRect rect);
  // rect's image as sixel, or as kitty's payload; a cell's comes from the
  // cache when it was sent looking so before.
  std::string encoded(CellRect rect);
  // The scroll of the longest run of rows that only moved, when it leaves
  // fewer cells to send than rects (the changed cells, within changed).
  std::optional<Scroll> worthwhile_scroll(const std::vector<CellRect>& rects, PixelRect changed) const;
  // The rows a scroll brings into its region, whole.
  static CellRect brought_rows(const Scroll& scroll);
  // What the terminal shows after scroll: sent_ with the region's rows
  // moved; the rows it brings in are left as they were (they are sent).
  std::vector<std::uint8_t> scrolled(const Scroll& scroll) const;
  // Kitty moves the images wholly inside a scroll region (clipped at its
  // edges) and leaves the others: whether after that every cell of the
  // region's moved rows shows a moved image, so the rows look moved.
  bool kitty_scrolls_cleanly(const Scroll& scroll) const;
  // Scrolls the terminal's rows and sends what is still unlike the picture.
  void send_scrolled(std::string& out, const Scroll& scroll, PixelRect changed);
  // What still differs within changed, cut at the region's edges.
  void send_changes_around(std::string& out, PixelRect changed, const Scroll& scroll);

  PixelMode mode_ = PixelMode::sixel;
  CellPixels cell_;
  int origin_row_ = 0;
  int origin_col_ = 0;
  int terminal_rows_ = Display::kRows;
  VgaPicture picture_;
  std::vector<std::uint8_t> sent_;       // the picture's pixels as the terminal shows them
  std::array<Rgb, 256> sent_palette_{};  // and the colours they were sent in
  bool sent_valid_ = false;
  std::vector<Placed> placed_;  // kitty's images, lowest first
  // The last few cells sent alone, encoded: a phase edge (the cursor, a
  // blinking cell) sends each of its two looks again and again.
  struct CachedCell {
    CellRect rect;
    std::array<std::uint8_t, 9 * VgaPicture::kCellHeight> pixels{};
    std::string encoded;
  };
  std::array<CachedCell, 4> cell_cache_{};
  std::size_t cell_cache_next_ = 0;
  std::uint32_t next_id_ = 1;
};

}  // namespace lumo
