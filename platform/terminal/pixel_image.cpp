#include "platform/terminal/pixel_image.h"

#include <bit>
#include <cstring>
#include <numeric>

namespace lumo {

namespace {

// The lines of a cell the glyphs leave blank, to be left out first where
// the terminal's cell is smaller than the card's: the ninth column (only
// the line-drawing characters fill it, with a copy of the eighth), then the
// font's last column; the last row (below the cursor), then the first two
// (above the capitals).
constexpr std::initializer_list<int> kBlankColumns9 = {8, 7};
constexpr std::initializer_list<int> kBlankColumns8 = {7};
constexpr std::initializer_list<int> kBlankRows = {15, 0, 1};

}  // namespace

int vga_cell_width_for(CellPixels cell) { return cell.width % 8 == 0 && cell.width % 9 != 0 ? 8 : 9; }

std::vector<int> cell_lines(int size, int vga_size, std::initializer_list<int> blank_first) {
  std::vector<int> kept(static_cast<std::size_t>(vga_size));
  std::iota(kept.begin(), kept.end(), 0);
  for (const int line : blank_first) {
    if (static_cast<int>(kept.size()) <= size) break;
    std::erase(kept, line);
  }
  const int count = static_cast<int>(kept.size());
  std::vector<int> lines(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i)
    lines[static_cast<std::size_t>(i)] = kept[static_cast<std::size_t>((2 * i + 1) * count / (2 * size))];
  return lines;
}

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
  // The source column of each output column (and row) within a cell.
  // Read through a pointer: the sanitizer build calls the vector's
  // operator[] for every pixel otherwise.
  const std::vector<int> columns = cell_lines(cell.width, vga_w, vga_w == 9 ? kBlankColumns9 : kBlankColumns8);
  const std::vector<int> rows = cell_lines(cell.height, vga_h, kBlankRows);
  std::vector<int> column_table(static_cast<std::size_t>(image.width));
  int* const from_x = column_table.data();
  for (int x = 0; x < image.width; ++x) {
    from_x[x] = (rect.col + x / cell.width) * vga_w + columns[static_cast<std::size_t>(x % cell.width)];
  }
  const std::uint8_t* source = picture.pixels().data();
  std::uint8_t* out = image.pixels.data();
  for (int y = 0; y < image.height; ++y) {
    const auto in_cell = static_cast<std::size_t>(y % cell.height);
    const int from_y = (rect.row + y / cell.height) * vga_h + rows[in_cell];
    const std::uint8_t* line = source + static_cast<std::size_t>(from_y) * picture.width();
    // A row that maps to the same source row as the one above is a copy.
    if (in_cell > 0 && rows[in_cell - 1] == rows[in_cell]) {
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
