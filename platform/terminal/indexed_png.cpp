#include "platform/terminal/indexed_png.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <vector>

#include "platform/terminal/deflate.h"

namespace lumo {
namespace {

// The matches a scaled picture of few colours is made of, in one pass
// over the filtered rows (each row's filter byte first, stride bytes a
// row): the same bytes as the row above (a scaled picture repeats whole
// rows, and a text screen most of the rest), a run of one byte, and the
// last place the next four bytes were seen (the same glyph row in another
// cell). The longest of the three, unless the next byte starts a longer
// one; a match may run on over rows.
class PictureMatcher {
 public:
  PictureMatcher(std::span<const std::uint8_t> data, std::size_t stride)
      : data_(data), up_(stride <= kWindow ? static_cast<int>(stride) : 0) {
    int bits = 10;
    while (bits < kMaxHashBits && (std::size_t{1} << bits) < data.size()) ++bits;
    hash_shift_ = 32 - bits;
    last_seen_.assign(std::size_t{1} << bits, 0);
  }

  std::vector<DeflateToken> tokens() {
    std::vector<DeflateToken> out;
    out.reserve(data_.size() / 16 + 16);
    const int end = static_cast<int>(data_.size());
    int at = 0;
    while (at < end) {
      Match match = longest_at(at);
      // A short match gives way to a longer one a byte on.
      while (match.length >= 3 && match.length < kLazyBelow && at + 1 < end) {
        const Match next = longest_at(at + 1);
        if (next.length <= match.length) break;
        out.push_back(DeflateToken::literal(data_[static_cast<std::size_t>(at++)]));
        match = next;
      }
      if (match.length >= 3) {
        add_match(out, match.length, match.distance);
        at += match.length;
      } else {
        out.push_back(DeflateToken::literal(data_[static_cast<std::size_t>(at++)]));
      }
    }
    return out;
  }

 private:
  static constexpr int kWindow = 32768;
  static constexpr int kMaxHashBits = 15;
  static constexpr int kLazyBelow = 32;

  std::size_t hash_at(int at) const {
    std::uint32_t four = 0;
    std::memcpy(&four, data_.data() + at, 4);
    return (four * 2654435761U) >> hash_shift_;
  }

  // How many bytes from at on equal those distance before them.
  int same_bytes(int at, int distance) const {
    const std::uint8_t* here = data_.data() + at;
    const std::uint8_t* there = here - distance;
    const int end = static_cast<int>(data_.size()) - at;
    int n = 0;
    if constexpr (std::endian::native == std::endian::little) {
      for (; n + 8 <= end; n += 8) {
        std::uint64_t a = 0, b = 0;
        std::memcpy(&a, here + n, 8);
        std::memcpy(&b, there + n, 8);
        if (a != b) return n + std::countr_zero(a ^ b) / 8;
      }
    }
    while (n < end && here[n] == there[n]) ++n;
    return n;
  }

  struct Match {
    int length = 0;
    int distance = 0;
  };

  // The longest of the three matches at at (none shorter than 3, a
  // hashed one not under 4), and at goes into the table.
  Match longest_at(int at) {
    Match best;
    auto consider = [&](int distance, int at_least) {
      if (distance <= 0 || distance > at) return;
      const int found = same_bytes(at, distance);
      if (found >= at_least && found > best.length) best = {found, distance};
    };
    consider(up_, 3);
    if (at > 0 && data_[static_cast<std::size_t>(at)] == data_[static_cast<std::size_t>(at - 1)]) consider(1, 3);
    if (at + 4 <= static_cast<int>(data_.size())) {
      const std::size_t slot = hash_at(at);
      const int back = at + 1 - last_seen_[slot];
      last_seen_[slot] = at + 1;
      if (back <= kWindow && back != up_ && back != 1) consider(back, 4);
    }
    return best;
  }

  // A match of any length from 3: in pieces of at most 258, none under 3.
  static void add_match(std::vector<DeflateToken>& out, int length, int distance) {
    while (length > 0) {
      int piece = std::min(length, 258);
      if (length - piece > 0 && length - piece < 3) piece = length - 3;
      out.push_back(DeflateToken::match(piece, distance));
      length -= piece;
    }
  }

  std::span<const std::uint8_t> data_;
  int up_;  // the distance to the row above; 0 when it is out of reach
  int hash_shift_ = 17;
  std::vector<int> last_seen_;  // by hash of four bytes: where they were last, plus one (0: nowhere)
};

void pack_row(const std::uint8_t* in, std::size_t width, int depth, std::uint8_t* out) {
  if (depth == 8) {
    std::memcpy(out, in, width);
    return;
  }
  std::size_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight indices into four bytes at a time, the first in the high half.
    for (; x + 8 <= width; x += 8) {
      std::uint64_t v = 0;
      std::memcpy(&v, in + x, 8);                                           // byte i holds pixel i
      std::uint64_t pairs = ((v << 4) | (v >> 8)) & 0x00FF00FF00FF00FFULL;  // even bytes: 2j << 4 | 2j+1
      pairs = (pairs | pairs >> 8) & 0x0000FFFF0000FFFFULL;
      const auto packed = static_cast<std::uint32_t>(pairs | pairs >> 16);
      std::memcpy(out + x / 2, &packed, 4);
    }
  }
  for (; x + 1 < width; x += 2) out[x / 2] = static_cast<std::uint8_t>(in[x] << 4 | in[x + 1]);
  if (x < width) out[x / 2] = static_cast<std::uint8_t>(in[x] << 4);
}

void append_be32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void append_chunk(std::string& out, const char (&type)[5], std::string_view data) {
  append_be32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.append(type, 4);
  out.append(data);
  const auto* typed = reinterpret_cast<const Bytef*>(out.data() + start);
  append_be32(out, static_cast<std::uint32_t>(crc32(0, typed, static_cast<uInt>(out.size() - start))));
}

}  // namespace

std::string indexed_png(const IndexedImage& image) {
  if (image.width <= 0 || image.height <= 0) return {};
  const int depth = image.colours <= 16 ? 4 : 8;
  const auto width = static_cast<std::size_t>(image.width);
  const std::size_t stride = (depth == 4 ? (width + 1) / 2 : width) + 1;
  // Filter 0 (none) on every row: the matches with the row above do what
  // the Up filter would.
  // The checksum is joined from the rows' own; a row like the one above
  // (most of a scaled picture's) is copied, checksum and all.
  std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(image.height));
  uLong adler = adler32(0, nullptr, 0);
  uLong row_adler = adler;
  for (int y = 0; y < image.height; ++y) {
    std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * stride;
    const std::uint8_t* pixels = image.pixels.data() + static_cast<std::size_t>(y) * width;
    if (y > 0 && std::memcmp(pixels, pixels - width, width) == 0) {
      std::memcpy(row, row - stride, stride);
    } else {
      row[0] = 0;
      pack_row(pixels, width, depth, row + 1);
      row_adler = adler32(adler32(0, nullptr, 0), row, static_cast<uInt>(stride));
    }
    adler = adler32_combine(adler, row_adler, static_cast<z_off_t>(stride));
  }
  const std::string zlib = zlib_stream(rows, PictureMatcher(rows, stride).tokens(), static_cast<std::uint32_t>(adler));

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  append_be32(header, static_cast<std::uint32_t>(image.width));
  append_be32(header, static_cast<std::uint32_t>(image.height));
  header += static_cast<char>(depth);
  header += '\3';          // colour type: palette
  header.append(3, '\0');  // deflate, adaptive filters, no interlace
  append_chunk(png, "IHDR", header);
  std::string palette;
  for (int i = 0; i < (1 << depth); ++i) {
    const Rgb& rgb = image.palette[static_cast<std::size_t>(i)];
    palette += static_cast<char>(rgb.r);
    palette += static_cast<char>(rgb.g);
    palette += static_cast<char>(rgb.b);
  }
  append_chunk(png, "PLTE", palette);
  append_chunk(png, "IDAT", zlib);
  append_chunk(png, "IEND", "");
  return png;
}

}  // namespace lumo
