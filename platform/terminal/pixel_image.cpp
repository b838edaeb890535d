#include "platform/terminal/pixel_image.h"

#include <bit>
#include <cstring>

namespace lumo {

int vga_cell_width_for(CellPixels cell) { return cell.width % 8 == 0 && cell.width % 9 != 0 ? 8 : 9; }

IndexedImage scale_cells(const VgaPicture& picture, CellRect rect, CellPixels cell) {
  IndexedImage image;
  if (rect.empty() || !cell.known()) return image;
  image.width = rect.cols * cell.width;
  image.height = rect.rows * cell.height;
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  image.palette = picture.palette();
  image.colours = picture.graphics() ? 256 : 16;
  const int vga_w = picture.width() / Display::kCols;
  const int vga_h = VgaPicture::kCellHeight;
  // A whole number of terminal pixels per picture pixel across: copied
  // without the column table (which gives the same pixels).
  const int step = cell.width % vga_w == 0 ? cell.width / vga_w : 0;
  // The source column of each output column (and row) within a cell: the
  // one under the centre of the output pixel.
  // Read through a pointer: the sanitizer build calls the vector's
  // operator[] for every pixel otherwise.
  std::vector<int> column_table(static_cast<std::size_t>(image.width));
  int* const from_x = column_table.data();
  for (int x = 0; x < image.width; ++x) {
    const int in_cell = x % cell.width;
    from_x[x] = (rect.col + x / cell.width) * vga_w + (2 * in_cell + 1) * vga_w / (2 * cell.width);
  }
  const std::uint8_t* source = picture.pixels().data();
  std::uint8_t* out = image.pixels.data();
  for (int y = 0; y < image.height; ++y) {
    const int in_cell = y % cell.height;
    const int from_y = (rect.row + y / cell.height) * vga_h + (2 * in_cell + 1) * vga_h / (2 * cell.height);
    const std::uint8_t* line = source + static_cast<std::size_t>(from_y) * picture.width();
    // A row that maps to the same source row as the one above is a copy.
    if (y > 0 && in_cell > 0 &&
        (2 * in_cell - 1) * vga_h / (2 * cell.height) == (2 * in_cell + 1) * vga_h / (2 * cell.height)) {
      std::copy(out - image.width, out, out);
    } else {
      if (step == 1) {
        std::memcpy(out, line + rect.col * vga_w, static_cast<std::size_t>(image.width));
      } else if (step == 2) {
        // Whole steps of two (the usual doubled cell): each source pixel twice.
        const std::uint8_t* from = line + rect.col * vga_w;
        int x = 0;
        if constexpr (std::endian::native == std::endian::little) {
          // Four source pixels into eight at a time: each byte spread to
          // the even places, then copied to the odd ones.
          for (; x + 8 <= image.width; x += 8) {
            std::uint32_t four = 0;
            std::memcpy(&four, from + x / 2, 4);
            std::uint64_t spread = four;
            spread = (spread | spread << 16) & 0x0000FFFF0000FFFFULL;
            spread = (spread | spread << 8) & 0x00FF00FF00FF00FFULL;
            spread |= spread << 8;
            std::memcpy(out + x, &spread, 8);
          }
        }
        for (; x < image.width; x += 2) out[x] = out[x + 1] = from[x / 2];
      } else {
        for (int x = 0; x < image.width; ++x) out[x] = line[from_x[x]];
      }
    }
    out += image.width;
  }
  return image;
}

}  // namespace lumo
