/*
 * Decodes sixel and kitty graphics and models what a terminal shows of them, pixel by pixel.
 * feed() splits its bytes into escape sequences. Sixels are painted into one layer and also kept
 * in a record, from which parts of the layer are redrawn as xterm does; kitty images are held
 * apart with their frames. The read functions see the layer with the kitty images laid over it,
 * composed when asked for and cached until the next feed or another time. Input the model does not
 * expect is noted in errors_ and, in most cases, passed over.
 */
#include "tests/harness/pixel_terminal.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>

namespace lumo::test {
namespace {

// An empty field reads as 0 and the result has at least one entry: "1;;3" gives 1, 0, 3 and empty
// text gives a single 0. Callers rely on this when they take element 0 unchecked.
std::vector<int> numbers(std::string_view text, char separator) {
  std::vector<int> out;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find(separator, at), text.size());
    int value = 0;
    std::from_chars(text.data() + at, text.data() + end, value);
    out.push_back(value);
    at = end + 1;
  }
  return out;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Four characters make 24 bits and so three bytes. A wrong length is noted in error but decoding
// goes on, while a character outside the alphabet gives up with an empty result. The first '='
// ends the data.
std::string from_base64(std::string_view text, std::string& error) {
  std::string out;
  if (text.size() % 4 != 0) error = "base64 length not a multiple of 4";
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    const int v = base64_value(c);
    if (v < 0) {
      error = "not base64";
      return {};
    }
    bits = bits << 6 | static_cast<std::uint32_t>(v);
    if (++count == 4) {
      out += static_cast<char>(bits >> 16);
      out += static_cast<char>(bits >> 8);
      out += static_cast<char>(bits);
      bits = 0;
      count = 0;
    }
  }
  // What is left of an unfinished group: two characters hold 12 bits, of which 8 count, three hold
  // 18, of which 16 count. "TWE=" leaves 19, 22 and 4, which shifted by 10 and by 2 give 'M' and
  // 'a'.
  if (count == 2) out += static_cast<char>(bits >> 4);
  if (count == 3) {
    out += static_cast<char>(bits >> 10);
    out += static_cast<char>(bits >> 2);
  }
  return out;
}

// The tests ask for every pixel of every frame: for each channel's level,
// the VGA colours within 2 of it, a bit each; the lowest colour of all
// three wins.
using NearColours = std::array<std::array<std::uint16_t, 256>, 3>;
const NearColours kNearColours = [] {
  NearColours near{};
  for (int colour = 0; colour < 16; ++colour) {
    const Rgb vga = vga_rgb(colour);
    const int levels[3] = {vga.r, vga.g, vga.b};
    for (int channel = 0; channel < 3; ++channel) {
      // Clamped to the table: a level of 255 marks 253 to 255, a level of 0 marks 0 to 2.
      for (int level = std::max(0, levels[channel] - 2); level <= std::min(255, levels[channel] + 2); ++level) {
        near[channel][level] |= static_cast<std::uint16_t>(1U << colour);
      }
    }
  }
  return near;
}();

// Here, for the comparisons' loops to have without a call.
int near_colour(Rgb rgb) {
  // A colour survives when its bit is set for all three channels. The lowest set bit is its
  // number, so a mask of 0b0110 gives 1, and an empty mask gives -1.
  const unsigned colours = kNearColours[0][rgb.r] & kNearColours[1][rgb.g] & kNearColours[2][rgb.b];
  return colours == 0 ? -1 : std::countr_zero(colours);
}

}  // namespace

int near_vga_colour(Rgb rgb) { return near_colour(rgb); }

// Reads the sixel data that follows the 'q'. Where parsing cannot go on, it returns an empty image
// with the error; lesser faults set error and decoding continues, so a caller has to check error
// even when it gets pixels. A later error replaces an earlier one.
DecodedImage decode_sixel(std::string_view data, std::string& error) {
  DecodedImage image;
  std::map<int, Rgb> registers;
  std::size_t at = 0;
  if (at < data.size() && data[at] == '"') {
    std::size_t end = at + 1;
    while (end < data.size() && (std::isdigit(static_cast<unsigned char>(data[end])) || data[end] == ';')) ++end;
    // Two numbers give the pixel's shape alone and four add the size; with two, width and height
    // stay 0 and the image grows as it is painted.
    const std::vector<int> raster = numbers(data.substr(at + 1, end - at - 1), ';');
    if (raster.size() != 4 && raster.size() != 2) {
      error = "raster attributes need two or four numbers";
      return {};
    }
    if (raster[0] != 1 || raster[1] != 1) error = "pixels not square";
    if (raster.size() == 4) {
      image.width = raster[2];
      image.height = raster[3];
      if (image.width <= 0 || image.height <= 0) {
        error = "an empty raster";
        return {};
      }
    }
    at = end;
  } else {
    error = "no raster attributes (xterm's pixels would be two rows tall)";
    return {};
  }
  // Without a declared size the image is as large as what is painted.
  const bool declared = image.width > 0;
  // While it grows, the pixels are kept `stride` to a row and in room for
  // more rows than it has: a larger image is made at twice the size, not
  // for each column a band adds.
  int stride = image.width, room_rows = image.height;
  // With no declared size this is empty, and the first painted pixel makes the room.
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, Rgb{});
  image.painted.assign(image.pixels.size(), false);
  const auto grow = [&](int width, int height) {
    if (width > stride || height > room_rows) {
      // Room doubles when it runs out: going from 100 to 101 columns at a stride of 100 makes the
      // stride 200, and the next 99 columns need no copying.
      const int new_stride = width > stride ? std::max(width, stride * 2) : stride;
      const int new_rows = height > room_rows ? std::max(height, room_rows * 2) : room_rows;
      std::vector<Rgb> pixels(static_cast<std::size_t>(new_stride) * new_rows);
      std::vector<std::uint8_t> painted(pixels.size(), false);
      // Rows are copied one at a time because they start at different places once the stride has
      // changed.
      for (int y = 0; y < image.height; ++y) {
        const auto from = static_cast<std::ptrdiff_t>(y) * stride, to = static_cast<std::ptrdiff_t>(y) * new_stride;
        std::copy_n(image.pixels.begin() + from, image.width, pixels.begin() + to);
        std::copy_n(image.painted.begin() + from, image.width, painted.begin() + to);
      }
      image.pixels = std::move(pixels);
      image.painted = std::move(painted);
      stride = new_stride;
      room_rows = new_rows;
    }
    image.width = width;
    image.height = height;
  };
  // No register is selected at first; -1 keeps a pixel painted before any '#' from defining one.
  int x = 0, band = 0, colour = -1;
  // The selected register's colour, looked up once at each '#'.
  Rgb pen{};
  bool pen_defined = false;
  // Paints one column of six pixels `count` times, moving x along. Bit 0 is the top row: 'A' is 2
  // above '?', so it paints the second row of the band.
  auto paint = [&](int value, int count) {
    for (int i = 0; i < count; ++i, ++x) {
      for (int bit = 0; bit < 6; ++bit) {
        if ((value & (1 << bit)) == 0) continue;
        const int y = band * 6 + bit;
        // An undeclared image grows for painted pixels only; blank columns move x but add no width
        // until something is painted beyond them.
        if (!declared && (x >= image.width || y >= image.height)) {
          grow(std::max(image.width, x + 1), std::max(image.height, y + 1));
        }
        if (x >= image.width || y >= image.height) {
          error = "a pixel outside the raster";
          continue;
        }
        if (!pen_defined) {
          error = "a pixel in an undefined colour";
          // Black from now on, as the register now holds.
          if (colour >= 0) registers[colour] = pen = Rgb{};
          pen_defined = colour >= 0;
        }
        const std::size_t i_px = static_cast<std::size_t>(y) * stride + x;
        image.pixels.data()[i_px] = pen;
        image.painted.data()[i_px] = 1;
      }
    }
  };
  while (at < data.size()) {
    const char c = data[at];
    if (c >= '?' && c <= '~') {
      paint(c - '?', 1);
      ++at;
    } else if (c == '!') {
      std::size_t end = at + 1;
      while (end < data.size() && std::isdigit(static_cast<unsigned char>(data[end]))) ++end;
      // The repeat applies to the one sixel after the digits: "!12~" paints twelve full columns. A
      // missing count reads as 0 and paints nothing.
      const int count = numbers(data.substr(at + 1, end - at - 1), ';')[0];
      if (end >= data.size() || data[end] < '?' || data[end] > '~') {
        error = "a repeat without a sixel";
        return {};
      }
      paint(data[end] - '?', count);
      at = end + 1;
    } else if (c == '#') {
      std::size_t end = at + 1;
      while (end < data.size() && (std::isdigit(static_cast<unsigned char>(data[end])) || data[end] == ';')) ++end;
      // "#3" selects register 3, while "#3;2;100;0;0" defines it as red in percent and selects it
      // too.
      const std::vector<int> fields = numbers(data.substr(at + 1, end - at - 1), ';');
      colour = fields[0];
      if (fields.size() == 5) {
        if (fields[1] != 2) error = "a colour not in RGB";
        // Rounded to the nearest level, which need not be the one the sender meant: 170 sent as 67
        // percent comes back as 171, within the 2 that near_vga_colour() allows.
        auto level = [](int percent) { return static_cast<std::uint8_t>((percent * 255 + 50) / 100); };
        registers[colour] = Rgb{level(fields[2]), level(fields[3]), level(fields[4])};
      } else if (fields.size() != 1) {
        error = "a colour definition with " + std::to_string(fields.size()) + " fields";
      }
      const auto defined = registers.find(colour);
      // Looked up again after a definition too, so the pen takes the new colour at once. Pixels
      // already painted hold RGB values and do not change with the register.
      pen_defined = defined != registers.end();
      pen = pen_defined ? defined->second : Rgb{};
      at = end;
    } else if (c == '$') {
      // Back to the left edge of the same band, so that another colour can be painted over it;
      // unset bits leave the earlier pixels alone.
      x = 0;
      ++at;
    } else if (c == '-') {
      // What xterm counts as the image's rows at a band's end: the band's
      // own rows of the declared or painted height.
      image.covered_at_band_ends.push_back(band * 6 + std::min(6, image.height - band * 6));
      // The next band starts six pixel rows lower. A last band with no '-' after it leaves no
      // entry in covered_at_band_ends.
      x = 0;
      ++band;
      ++at;
    } else {
      error = std::string("an unknown byte in sixel data: ") + std::to_string(static_cast<unsigned char>(c));
      return {};
    }
  }
  // Squeezes out the spare room, since readers of the image index by its width. Rows move towards
  // the front in rising order, so none is overwritten before it has been moved; row 0 is already
  // in place.
  if (stride != image.width || room_rows != image.height) {
    for (int y = 1; y < image.height; ++y) {
      const auto from = static_cast<std::ptrdiff_t>(y) * stride, to = static_cast<std::ptrdiff_t>(y) * image.width;
      std::copy_n(image.pixels.begin() + from, image.width, image.pixels.begin() + to);
      std::copy_n(image.painted.begin() + from, image.width, image.painted.begin() + to);
    }
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    image.painted.resize(image.pixels.size());
  }
  return image;
}

// Decodes a whole PNG from base64. On an error it returns an image without pixels, and error says
// why.
DecodedImage decode_kitty_png(std::string_view base64_payload, std::string& error) {
  DecodedImage image;
  const std::string file = from_base64(base64_payload, error);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, file.data(), file.size())) {
    error = std::string("not a PNG: ") + png.message;
    return image;
  }
  // Asks libpng for three bytes a pixel whatever the file holds. It is set before PNG_IMAGE_SIZE,
  // which depends on the format.
  png.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
    error = std::string("the PNG does not decode: ") + png.message;
    png_image_free(&png);
    return image;
  }
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(rgb.size() / 3);
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = Rgb{rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]};
  // A PNG covers its whole rectangle, so each of its pixels counts as painted.
  image.painted.assign(image.pixels.size(), true);
  return image;
}

PixelCanvas::PixelCanvas(int cols, int rows, int cell_width, int cell_height)
    : cols_(cols),
      rows_(rows),
      cell_w_(cell_width),
      cell_h_(cell_height),
      sixel_layer_(static_cast<std::size_t>(cols * cell_width) * rows * cell_height) {}

// Takes a batch of whole sequences: one cut off at the end is not carried over to the next call.
void PixelCanvas::feed(std::string_view bytes) {
  feed_sequences(bytes);
  // At the end of what it was given xterm takes its cursor off the cell it
  // was drawn on, drawing the cell from its record.
  if (drawn_ && (!cursor_.shown || cursor_.row != drawn_row_ || cursor_.col != drawn_col_)) take_cursor_off();
  // Remembers where the cursor stands after this batch; the next feed() redraws that cell when the
  // cursor has moved or been hidden.
  drawn_ = cursor_.shown;
  drawn_row_ = cursor_.row;
  drawn_col_ = cursor_.col;
}

// Redraws one cell, cut at the screen's edges. Whatever the layer showed there that the record
// does not hold turns into background.
void PixelCanvas::take_cursor_off() {
  paint_from_record(drawn_col_ * cell_w_, drawn_row_ * cell_h_, std::min(width(), (drawn_col_ + 1) * cell_w_),
                    std::min(height(), (drawn_row_ + 1) * cell_h_));
  drawn_ = false;
}

void PixelCanvas::feed_sequences(std::string_view bytes) {
  // Any sequence may change the layer or the kitty images, so the cached picture is dropped first.
  composed_.clear();
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Plain text has no place in this model: such a byte is noted and skipped, and reading goes on
    // at the next one.
    if (bytes[at] != '\x1b' || at + 1 >= bytes.size()) {
      errors_ += "a byte outside an escape sequence; ";
      ++at;
      continue;
    }
    const char kind = bytes[at + 1];
    if (kind == '[') {
      // Parameter and intermediate bytes lie below 0x40 and a final byte does not: in "5;9H" the H
      // is the final byte.
      std::size_t end = at + 2;
      while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x40) ++end;
      csi(bytes.substr(at + 2, end - at - 2), bytes[end]);
      at = end + 1;
    } else if (kind == ']') {
      const std::size_t end = bytes.find("\x1b\\", at);
      // Without its terminator the string's end is unknown, so the rest of the batch is dropped.
      if (end == std::string_view::npos) {
        errors_ += "an unterminated string; ";
        return;
      }
      osc(bytes.substr(at + 2, end - at - 2));
      at = end + 2;
    } else if (kind == 'P' || kind == '_') {
      const std::size_t end = bytes.find("\x1b\\", at);
      if (end == std::string_view::npos) {
        errors_ += "an unterminated string; ";
        return;
      }
      const std::string_view body = bytes.substr(at + 2, end - at - 2);
      if (kind == 'P') dcs(body);
      else apc(body);
      at = end + 2;
    } else if (kind == 'M' && row_ == 0) {  // reverse index at the top: the screen scrolls down
      // xterm's record of the images stays where it was.
      scroll_sixels(-1);
      // scroll_sixels(-1) has just moved the record a cell down along with the layer. This moves
      // it back, so the layer alone has changed and a later redraw shows the images where they
      // were before.
      for (Recorded& recorded : record_) recorded.y -= cell_h_;
      ++row_moves_;
      ++reverse_indexes_;
      at += 2;
    } else {
      // A reverse index anywhere but on the top row also ends up here, as it would move the cursor
      // and not the picture.
      errors_ += "an unknown escape; ";
      at += 2;
    }
  }
}

void PixelCanvas::csi(std::string_view params, char final_byte) {
  if (final_byte == 'H') {
    const std::vector<int> rc = numbers(params, ';');
    // Positions count from 1 on the wire and from 0 here, and a missing one means 1: "5;9" is row
    // 4, column 8, and an empty H goes to the top left.
    row_ = std::max(1, rc[0]) - 1;
    col_ = rc.size() > 1 ? std::max(1, rc[1]) - 1 : 0;
    cursor_.row = row_;
    cursor_.col = col_;
  } else if (final_byte == 'r') {  // DECSTBM: the cursor goes home
    const std::vector<int> tb = numbers(params, ';');
    // The region is kept 0-based with its bottom row included, and -1 for the screen's last row:
    // "3;10" becomes 2 and 9, while empty parameters give 0 and -1.
    region_top_ = params.empty() ? 0 : std::max(1, tb[0]) - 1;
    region_bottom_ = params.empty() || tb.size() < 2 || tb[1] == 0 ? -1 : tb[1] - 1;
    if (region_bottom_ >= rows_ || (region_bottom_ >= 0 && region_bottom_ <= region_top_)) {
      errors_ += "a scroll region off the screen; ";
    }
    row_ = col_ = 0;
  } else if (final_byte == 'S' || final_byte == 'T') {
    // A missing count or 0 means one row. Upwards is positive from here on.
    const int count = std::max(1, numbers(params, ';')[0]);
    scroll_region(final_byte == 'S' ? count : -count);
    // xterm moves every image of its record, those outside the region too.
    for (Recorded& recorded : record_) recorded.y -= (final_byte == 'S' ? count : -count) * cell_h_;
    ++row_moves_;
  } else if (params == "2" && final_byte == 'J') {
    // With painted all false a redraw shows nothing of the recorded images, though they still
    // occupy their places in the record.
    std::fill(sixel_layer_.begin(), sixel_layer_.end(), Rgb{});
    // xterm erases the images' pixels but keeps them in its record.
    for (Recorded& recorded : record_) std::fill(recorded.image.painted.begin(), recorded.image.painted.end(), false);
  } else if (final_byte == 'q' && !params.empty() && params.back() == ' ') {
    // The cursor's shape comes as a number and a space before the q, as in "2 q"; the space is cut
    // off before the number is read.
    cursor_.shape = numbers(params.substr(0, params.size() - 1), ';')[0];
    if (drawn_) take_cursor_off();  // at once
  } else if (params == "?25" && (final_byte == 'h' || final_byte == 'l')) {
    cursor_.shown = final_byte == 'h';
  } else if (!(params == "?2026" || params == "0") || (final_byte != 'h' && final_byte != 'l' && final_byte != 'm')) {
    // Synchronised output and the attribute reset change no pixels and pass in silence; what no
    // branch knows is noted.
    errors_ += "CSI " + std::string(params) + final_byte + "; ";
  }
}

void PixelCanvas::dcs(std::string_view body) {
  const std::size_t q = body.find('q');
  // P2=1 leaves unpainted pixels as they are on the screen, and paint_sixel() works on that basis,
  // so another prefix is refused.
  if (q == std::string_view::npos || body.substr(0, q) != "0;1;0") {
    errors_ += "a DCS that is no sixel with P2=1; ";
    return;
  }
  std::string error;
  DecodedImage image = decode_sixel(body.substr(q + 1), error);
  if (!error.empty()) errors_ += "sixel: " + error + "; ";
  // Painted at the cursor as it stands, before any scrolling, which then moves the image with the
  // rest of the layer.
  paint_sixel(image, col_ * cell_w_, row_ * cell_h_);
  // xterm's scrolls: at a band's end while the rows so far reach the last
  // row (counted from the row after them), then at the image's end while
  // its last row lies past the screen's.
  const auto rows_of = [&](int pixels) { return (pixels + cell_h_ - 1) / cell_h_; };
  // With 25 rows, 16-pixel cells and a 32-pixel image at row 23, the band end at 18 pixels needs 2
  // rows and 23 + 2 > 24, so there is one scroll. That leaves top at 22 and last at 22 - 1 + 2 =
  // 23, although the image would have fitted.
  int top = row_, scrolls = 0;
  for (const int covered : image.covered_at_band_ends) {
    for (; top + rows_of(covered) > rows_ - 1; --top) ++scrolls;
  }
  int last = top - 1 + rows_of(image.height);
  for (; last > rows_ - 1; --last) ++scrolls;
  // Recorded before the cursor's cell is redrawn and before the scroll, so that both take in the
  // new image. The image is moved away here, which is why its height was used above.
  record_sixel(std::move(image), col_ * cell_w_, row_ * cell_h_);
  // A hidden cursor still drawn goes when xterm has read a part of what it
  // was sent: here, at the worst.
  if (drawn_ && !cursor_.shown) take_cursor_off();
  if (scrolls > 0) scroll_sixels(scrolls);
  // The text cursor goes to the image's last row.
  row_ = cursor_.row = std::max(0, last);
}

// Keeps up to 16 images. When the record is full, the new one takes the place of the image highest
// on the screen, the smallest y, whatever its age.
void PixelCanvas::record_sixel(DecodedImage image, int x, int y) {
  Recorded recorded{next_record_id_++, x, y, std::move(image)};
  if (record_.size() < 16) {
    record_.push_back(std::move(recorded));
  } else {
    *std::min_element(record_.begin(), record_.end(), [](const Recorded& a, const Recorded& b) { return a.y < b.y; }) =
        std::move(recorded);
  }
  // A replaced slot breaks the order of arrival, so the slots are listed again by id. Redraws
  // follow this list, so that newer images cover older ones.
  record_by_age_.resize(record_.size());
  for (std::size_t slot = 0; slot < record_.size(); ++slot) record_by_age_[slot] = slot;
  std::sort(record_by_age_.begin(), record_by_age_.end(),
            [&](std::size_t a, std::size_t b) { return record_[a].id < record_[b].id; });
}

// The background, then each image in order of age, a later painted pixel replacing an earlier one;
// the newest image that painted the point decides.
Rgb PixelCanvas::recorded_at(int x, int y) const {
  Rgb out{};
  for (const std::size_t slot : record_by_age_) {
    const Recorded& recorded = record_[slot];
    const int ix = x - recorded.x, iy = y - recorded.y;
    if (ix < 0 || iy < 0 || ix >= recorded.image.width || iy >= recorded.image.height) continue;
    const std::size_t at = static_cast<std::size_t>(iy) * recorded.image.width + ix;
    if (recorded.image.painted[at]) out = recorded.image.pixels[at];
  }
  return out;
}

// As recorded_at() for each pixel: the background, then each image's
// painted pixels, oldest first.
void PixelCanvas::paint_from_record(int x0, int y0, int x1, int y1) {
  // A cursor column at or past the right edge leaves nothing to draw.
  if (x1 <= x0) return;
  for (int y = y0; y < y1; ++y) {
    std::fill_n(sixel_layer_.begin() + static_cast<std::ptrdiff_t>(y) * width() + x0, std::max(0, x1 - x0), Rgb{});
  }
  for (const std::size_t slot : record_by_age_) {
    const Recorded& recorded = record_[slot];
    const DecodedImage& image = recorded.image;
    // Each image is cut to the wanted rectangle once, before its pixels are visited. Its y can be
    // negative after scrolls, and the rows above the rectangle are then left out.
    const int from_x = std::max(x0, recorded.x), to_x = std::min(x1, recorded.x + image.width);
    for (int y = std::max(y0, recorded.y); y < std::min(y1, recorded.y + image.height); ++y) {
      const std::size_t row = static_cast<std::size_t>(y - recorded.y) * image.width;
      const std::uint8_t* painted = image.painted.data() + row;
      const Rgb* pixels = image.pixels.data() + row;
      Rgb* out = sixel_layer_.data() + static_cast<std::size_t>(y) * width();
      for (int x = from_x; x < to_x; ++x) {
        if (painted[x - recorded.x]) out[x] = pixels[x - recorded.x];
      }
    }
  }
}

// Rebuilds the whole layer. After a reverse index, which moved the layer but not the record, the
// images jump back up a row. The cached picture is dropped because it shows the old layer.
void PixelCanvas::repaint_from_record() {
  composed_.clear();
  paint_from_record(0, 0, width(), height());
}

void PixelCanvas::osc(std::string_view body) {
  if (body == "112") {
    cursor_.coloured = false;
  } else if (body.substr(0, 7) == "12;rgb:" && body.size() == 15) {
    // Reads "12;rgb:RR/GG/BB": seven characters of prefix, then hexadecimal pairs at 7, 10 and 13
    // with a slash between them, 15 characters in all.
    const std::vector<int> levels = {std::stoi(std::string(body.substr(7, 2)), nullptr, 16),
                                     std::stoi(std::string(body.substr(10, 2)), nullptr, 16),
                                     std::stoi(std::string(body.substr(13, 2)), nullptr, 16)};
    const Rgb colour{static_cast<std::uint8_t>(levels[0]), static_cast<std::uint8_t>(levels[1]),
                     static_cast<std::uint8_t>(levels[2])};
    // The full redraw happens on a change of colour; setting the same colour again leaves the
    // layer alone, and so does the reset by 112.
    if (!cursor_.coloured || !(cursor_.colour == colour)) repaint_from_record();
    cursor_.coloured = true;
    cursor_.colour = colour;
  } else {
    errors_ += "OSC " + std::string(body) + "; ";
  }
}

void PixelCanvas::scroll_sixels(int rows) {
  scrolled_ += rows;
  for (Recorded& recorded : record_) recorded.y -= rows * cell_h_;
  const auto row_pixels = static_cast<std::ptrdiff_t>(cell_h_) * width();
  // Source and target overlap, so the copying direction follows the shift: from the front going
  // up, from the back going down. The row uncovered at the edge becomes background.
  if (rows > 0) {
    std::move(sixel_layer_.begin() + row_pixels, sixel_layer_.end(), sixel_layer_.begin());
    std::fill(sixel_layer_.end() - row_pixels, sixel_layer_.end(), Rgb{});
  } else {
    std::move_backward(sixel_layer_.begin(), sixel_layer_.end() - row_pixels, sixel_layer_.end());
    std::fill(sixel_layer_.begin(), sixel_layer_.begin() + row_pixels, Rgb{});
  }
}

// Moves what lies inside the scroll region, upwards for positive rows. The caller moves the sixel
// record, which does not keep to the region.
void PixelCanvas::scroll_region(int rows) {
  const int top = region_top_ * cell_h_;
  const int bottom = (region_bottom_ < 0 ? rows_ : region_bottom_ + 1) * cell_h_;  // past the end
  const int by = rows * cell_h_;
  // A copy of the layer, so that the loop can read unmoved pixels whichever way it shifts.
  const std::vector<Rgb> before = sixel_layer_;
  for (int y = top; y < bottom; ++y) {
    const int from = y + by;
    for (int x = 0; x < width(); ++x) {
      // Pixels that would come from outside the region are background; nothing is drawn in from
      // beyond its edges.
      sixel_layer_[static_cast<std::size_t>(y) * width() + x] =
          from >= top && from < bottom ? before[static_cast<std::size_t>(from) * width() + x] : Rgb{};
    }
  }
  for (auto it = kitty_.begin(); it != kitty_.end();) {
    Placed& placed = it->second;
    const int shown_from = placed.y + placed.shown_top, shown_to = placed.y + placed.shown_bottom;
    // An image whose visible part reaches outside the region stays where it is.
    if (shown_from < top || shown_to > bottom) {
      ++it;
      continue;
    }
    placed.y -= by;
    // The shown rows are counted within the image. One 48 pixels tall at y 32, in a region
    // starting at 32 and scrolled up by 16, moves to y 16, and shown_top becomes 32 - 16 = 16,
    // hiding what left the region.
    placed.shown_top = std::max(placed.shown_top, top - placed.y);
    placed.shown_bottom = std::min(placed.shown_bottom, bottom - placed.y);
    // Nothing of it is left inside the region, so it is removed for good and scrolling back does
    // not bring it back.
    if (placed.shown_bottom <= placed.shown_top) {
      it = kitty_.erase(it);
    } else {
      ++it;
    }
  }
}

// Unpainted pixels leave the layer as it was. The first painted pixel off the screen is noted and
// ends the painting, with the pixels before it already in place.
void PixelCanvas::paint_sixel(const DecodedImage& image, int x0, int y0) {
  for (int y = 0; y < image.height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * image.width;
    const std::uint8_t* painted = image.painted.data() + row;
    const Rgb* pixels = image.pixels.data() + row;
    for (int x = 0; x < image.width; ++x) {
      if (!painted[x]) continue;
      if (x0 + x >= width() || y0 + y >= height()) {
        errors_ += "a sixel pixel off the screen; ";
        return;
      }
      sixel_layer_.data()[static_cast<std::size_t>(y0 + y) * width() + x0 + x] = pixels[x];
    }
  }
}

void PixelCanvas::apc(std::string_view body) {
  if (body.empty() || body.front() != 'G') {
    errors_ += "an APC that is no graphics command; ";
    return;
  }
  const std::size_t semicolon = body.find(';');
  // The part between the 'G' and the first ';' holds comma-separated key=value fields; what
  // follows the ';' is payload.
  const std::string_view keys = body.substr(1, semicolon == std::string_view::npos ? body.size() - 1 : semicolon - 1);
  std::map<char, std::string> fields;
  std::size_t at = 0;
  while (at < keys.size()) {
    const std::size_t end = std::min(keys.find(',', at), keys.size());
    // Keys are one letter long, so a field needs at least three characters; a shorter one is
    // passed over.
    if (end > at + 2 && keys[at + 1] == '=') fields[keys[at]] = std::string(keys.substr(at + 2, end - at - 2));
    at = end + 1;
  }
  // q=2 silences the terminal's replies. It is asked for where the command has an action, as the
  // later chunks of a payload carry none.
  if (fields['q'] != "2" && fields.count('a') != 0) errors_ += "a kitty command that asks for a reply; ";
  if (fields.count('a') != 0 && fields['a'] == "d") {
    if (fields['d'] == "A") {
      kitty_.clear();
    } else if (fields['d'] == "I") {
      kitty_.erase(static_cast<std::uint32_t>(std::stoul(fields['i'])));
    } else {
      errors_ += "a delete of another kind; ";
    }
    return;
  }
  // A payload may come in chunks. While nothing has been gathered a chunk counts as the first and
  // its keys are kept for the whole command; later ones add payload, and m=1 says that more will
  // come.
  if (kitty_payload_.empty()) kitty_keys_ = fields;
  if (semicolon != std::string_view::npos) kitty_payload_ += body.substr(semicolon + 1);
  if (fields['m'] == "1") return;
  // Taken out and cleared before the command is carried out, so that the early returns below leave
  // nothing behind for the next one.
  std::map<char, std::string> first = std::move(kitty_keys_);
  const std::string payload = std::move(kitty_payload_);
  kitty_payload_.clear();
  kitty_keys_.clear();
  if (first['a'] == "f" || first['a'] == "a") {
    const auto image = kitty_.find(static_cast<std::uint32_t>(std::stoul(first['i'])));
    if (image == kitty_.end()) {
      errors_ += "kitty: an animation of no image; ";
    } else if (first['a'] == "f") {
      kitty_frame(image->second, first, payload);
    } else {
      kitty_control(image->second, first);
    }
    return;
  }
  // The one form accepted: transmit and show at once, PNG data, and a text cursor that stays put,
  // which is why col_ and row_ are not changed here.
  if (first['a'] != "T" || first['f'] != "100" || first['C'] != "1") {
    errors_ += "a kitty image not sent as a=T,f=100,C=1; ";
    return;
  }
  std::string error;
  DecodedImage image = decode_kitty_png(payload, error);
  if (!error.empty()) errors_ += "kitty: " + error + "; ";
  if (first.count('s') != 0 && (std::stoi(first['s']) != image.width || std::stoi(first['v']) != image.height)) {
    errors_ += "kitty: s and v are not the PNG's size; ";
  }
  // Read before the image is moved into its frame. At first all its rows are shown, from 0 to its
  // height.
  const int height = image.height;
  Placed placed{col_ * cell_w_, row_ * cell_h_, {}, 0, height, first.count('z') != 0 ? std::stoi(first['z']) : 0};
  // The root frame starts without a gap; kitty_control() sets it later.
  placed.frames.push_back(Frame{std::move(image), 0});
  // An image sent again under the same id replaces the earlier one together with its frames and
  // its place.
  kitty_[static_cast<std::uint32_t>(std::stoul(first['i']))] = std::move(placed);
}

// A frame: the data composed over a copy of frame c (1-based), or over a
// blank canvas: a PNG replaces what it covers, RGBA pixels blend (only
// fully transparent or opaque ones here).
void PixelCanvas::kitty_frame(Placed& placed, std::map<char, std::string>& keys, const std::string& payload) {
  const DecodedImage& root = placed.frames.front().image;
  DecodedImage frame;
  if (keys.count('c') != 0) {
    const int base = std::stoi(keys['c']);
    if (base < 1 || base > static_cast<int>(placed.frames.size())) {
      errors_ += "kitty: a frame copied from none; ";
      return;
    }
    // A copy, so that the frame it builds on stays as it is.
    frame = placed.frames[static_cast<std::size_t>(base - 1)].image;
  } else {  // the root's size, blank
    frame.width = root.width;
    frame.height = root.height;
    frame.pixels.assign(root.pixels.size(), Rgb{});
    frame.painted = root.painted;
  }
  std::string error;
  const int x0 = keys.count('x') != 0 ? std::stoi(keys['x']) : 0, y0 = keys.count('y') != 0 ? std::stoi(keys['y']) : 0;
  if (keys['f'] == "100") {
    const DecodedImage data = decode_kitty_png(payload, error);
    if (x0 + data.width > frame.width || y0 + data.height > frame.height) error = "a frame's data beyond the image";
    // The check for an error in the loop's condition keeps data that does not fit from being
    // written outside the frame.
    for (int y = 0; error.empty() && y < data.height; ++y) {
      for (int x = 0; x < data.width; ++x) {
        frame.pixels[static_cast<std::size_t>(y0 + y) * frame.width + x0 + x] = data.at(x, y);
      }
    }
  } else if (keys['f'] == "32") {
    const std::string rgba = from_base64(payload, error);
    const int width = std::stoi(keys['s']), height = std::stoi(keys['v']);
    if (static_cast<int>(rgba.size()) != width * height * 4) error = "RGBA data not s x v pixels";
    if (x0 + width > frame.width || y0 + height > frame.height) error = "a frame's data beyond the image";
    for (int i = 0; error.empty() && i < width * height; ++i) {
      const auto byte = [&](int k) { return static_cast<std::uint8_t>(rgba[static_cast<std::size_t>(i * 4 + k)]); };
      // A transparent pixel keeps what the base frame has there, so a frame can carry just its
      // changes.
      if (byte(3) == 0) continue;
      if (byte(3) != 255) error = "a pixel partly transparent";
      // With a width of 10, pixel 23 of the data lies at row 2, column 3, counted from (x0, y0).
      frame.pixels[static_cast<std::size_t>(y0 + i / width) * frame.width + x0 + i % width] =
          Rgb{byte(0), byte(1), byte(2)};
    }
  } else {
    error = "a frame in another format";
  }
  const int gap = keys.count('z') != 0 ? std::stoi(keys['z']) : 0;
  // An added frame must say how long it is shown, in milliseconds; one without a positive gap is
  // refused.
  if (gap <= 0) error = "a frame without a gap";
  if (!error.empty()) {
    errors_ += "kitty: " + error + "; ";
    return;
  }
  // Reached without an error only, so a faulty frame is left out whole and the numbers of the
  // frames stay in the order they were accepted.
  placed.frames.push_back(Frame{std::move(frame), gap});
}

// The root frame's gap (r=1,z=), the loop started (s=3, forever: v=1) or stopped (s=1).
void PixelCanvas::kitty_control(Placed& placed, std::map<char, std::string>& keys) {
  // The gap is dealt with before the state, so one command can set both; a gap for a frame that
  // does not exist ends the command before its state is read.
  if (keys.count('r') != 0) {
    const int frame = std::stoi(keys['r']);
    if (frame < 1 || frame > static_cast<int>(placed.frames.size()) || keys.count('z') == 0) {
      errors_ += "kitty: a gap for no frame; ";
      return;
    }
    placed.frames[static_cast<std::size_t>(frame - 1)].gap_ms = std::stoi(keys['z']);
  }
  if (keys.count('s') != 0) {
    if (keys['s'] == "3" && keys['v'] == "1") {
      placed.running = true;
      // The loop is timed from here: shown_at() counts from this moment, and starting it again
      // begins with the first frame.
      placed.started_us = now_us_;
    } else if (keys['s'] == "1") {
      placed.running = false;
    } else {
      errors_ += "kitty: an animation state not looping forever; ";
    }
  }
}

const DecodedImage& PixelCanvas::Placed::shown_at(std::int64_t now_us) const {
  if (!running || frames.size() == 1) return frames.front().image;
  std::int64_t loop_us = 0;
  for (const Frame& frame : frames) loop_us += std::int64_t{frame.gap_ms} * 1000;
  // Guards the division below when the gaps add up to nothing.
  if (loop_us <= 0) return frames.front().image;
  // The second remainder keeps the result from being negative for a time before the start. With
  // gaps of 100 and 200 ms, 450 ms after the start is 150 ms into the loop, which is 50 ms into
  // the second frame.
  std::int64_t into = ((now_us - started_us) % loop_us + loop_us) % loop_us;
  for (const Frame& frame : frames) {
    if (into < std::int64_t{frame.gap_ms} * 1000) return frame.image;
    into -= std::int64_t{frame.gap_ms} * 1000;
  }
  return frames.back().image;
}

int PixelCanvas::kitty_animations() const {
  return static_cast<int>(
      std::count_if(kitty_.begin(), kitty_.end(), [](const auto& entry) { return entry.second.running; }));
}

const std::vector<Rgb>& PixelCanvas::composed() const {
  if (kitty_.empty()) return sixel_layer_;  // nothing over it
  // An animation can change with time alone, so the cached picture holds for the time it was made
  // for. The reference returned is good until the next feed or a later composition.
  if (composed_us_ != now_us_ || composed_.empty()) compose();
  return composed_;
}

Rgb PixelCanvas::at(int x, int y) const { return composed()[static_cast<std::size_t>(y) * width() + x]; }

// Lists up to `limit` points, counted from the top left of `want` and not of the screen. No bounds
// are checked, so `want` placed at (x0, y0) must lie within the canvas.
std::vector<PixelCanvas::Point> PixelCanvas::vga_mismatches(const IndexedImage& want, int x0, int y0, int limit) const {
  const std::vector<Rgb>& shown = composed();
  std::vector<Point> out;
  for (int y = 0; y < want.height && static_cast<int>(out.size()) < limit; ++y) {
    const Rgb* row = shown.data() + static_cast<std::size_t>(y0 + y) * width() + x0;
    const std::uint8_t* wanted = want.pixels.data() + static_cast<std::size_t>(y) * want.width;
    for (int x = 0; x < want.width && static_cast<int>(out.size()) < limit; ++x) {
      // A pixel near no VGA colour gives -1, which equals no index and so counts as a mismatch.
      if (near_colour(row[x]) != wanted[x]) out.push_back(Point{x, y});
    }
  }
  return out;
}

// Counts pixels, not channels, with `want` at the canvas's top left. At a tolerance of 2, a level
// of 172 passes for 170 and 173 does not.
int PixelCanvas::colours_unlike(const IndexedImage& want, int tolerance) const {
  const auto off = [&](int a, int b) { return a - b > tolerance || b - a > tolerance; };
  const Rgb* shown = composed().data();
  int unlike = 0;
  for (int y = 0; y < want.height; ++y) {
    const Rgb* row = shown + static_cast<std::size_t>(y) * width();
    const std::uint8_t* wanted = want.pixels.data() + static_cast<std::size_t>(y) * want.width;
    for (int x = 0; x < want.width; ++x) {
      const Rgb expected = want.palette.data()[wanted[x]];
      unlike += off(expected.r, row[x].r) || off(expected.g, row[x].g) || off(expected.b, row[x].b);
    }
  }
  return unlike;
}

// The sixel layer, then kitty's images by layer and, in a layer, in the
// order they were placed (by id), each in the frame it shows now.
void PixelCanvas::compose() const {
  composed_.assign(sixel_layer_.begin(), sixel_layer_.end());
  composed_us_ = now_us_;
  std::vector<const Placed*> order;
  order.reserve(kitty_.size());
  for (const auto& entry : kitty_) order.push_back(&entry.second);
  // Stable, so that images in one layer keep the order in which they were listed.
  std::stable_sort(order.begin(), order.end(), [](const Placed* a, const Placed* b) { return a->layer < b->layer; });
  for (const Placed* placed : order) {
    const DecodedImage& image = placed->shown_at(now_us_);
    const int from_x = std::max(0, placed->x), to_x = std::min(width(), placed->x + image.width);
    if (to_x <= from_x) continue;
    // Rows hidden by a region scroll are left out by shown_top and shown_bottom, which count from
    // the image's own top.
    for (int y = std::max(0, placed->y + placed->shown_top); y < std::min(height(), placed->y + placed->shown_bottom);
         ++y) {
      const auto from =
          image.pixels.begin() + static_cast<std::ptrdiff_t>(y - placed->y) * image.width + (from_x - placed->x);
      std::copy(from, from + (to_x - from_x), composed_.begin() + static_cast<std::ptrdiff_t>(y) * width() + from_x);
    }
  }
}

}  // namespace lumo::test
