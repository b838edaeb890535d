#include "platform/terminal/indexed_png.h"

#include <zlib.h>

#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace lumo {
namespace {

// The deflate stream is one block of the fixed codes (RFC 1951, 3.2.6) with
// two kinds of match only: the same bytes as the row above (a scaled
// picture repeats whole rows and most of the rest), and a run of one byte
// (background). No search, no code tables built per image: zlib's level 1
// spends a few nanoseconds a byte on what a picture of 16 colours does not
// need, and this is several times faster at a like size.
class FixedDeflate {
 public:
  explicit FixedDeflate(std::string& out) : out_(out) { put(0b011, 3); }  // final block, fixed codes

  void literal(std::uint8_t byte) {
    const Code& code = literal_codes()[byte];
    put(code.bits, code.count);
  }

  // length 3..258 at distance 1..32768.
  void match(int length, int distance) {
    const Code& l = length_codes()[static_cast<std::size_t>(length)];
    put(l.bits, l.count);
    if (distance != distance_) {
      int index = 0;
      while (index + 1 < 30 && kDistanceBase[index + 1] <= distance) ++index;
      distance_ = distance;
      distance_code_ = Code{reversed(static_cast<std::uint32_t>(index), 5) |
                                static_cast<std::uint32_t>(distance - kDistanceBase[index]) << 5,
                            5 + kDistanceExtra[index]};
    }
    put(distance_code_.bits, distance_code_.count);
  }

  // A match of any length from 3: in pieces of at most 258, none under 3.
  void long_match(int length, int distance) {
    while (length > 0) {
      int piece = std::min(length, 258);
      if (length - piece > 0 && length - piece < 3) piece = length - 3;
      match(piece, distance);
      length -= piece;
    }
  }

  void finish() {
    put(0, 7);  // end of block: code 256, seven zero bits
    while (count_ > 0) flush_byte();
  }

 private:
  struct Code {
    std::uint32_t bits = 0;  // the code reversed, then the extra bits
    int count = 0;
  };
  static constexpr std::array<int, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                        33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

  static std::uint32_t reversed(std::uint32_t code, int count) {
    std::uint32_t out = 0;
    for (int i = 0; i < count; ++i) out |= ((code >> i) & 1U) << (count - 1 - i);
    return out;
  }

  // Bytes 0-143 have eight bits from 0x30, 144-255 nine from 0x190.
  static const std::array<Code, 256>& literal_codes() {
    static const std::array<Code, 256> table = [] {
      std::array<Code, 256> codes{};
      for (std::uint32_t byte = 0; byte < 256; ++byte) {
        codes[byte] = byte < 144 ? Code{reversed(0x30 + byte, 8), 8} : Code{reversed(0x190 + byte - 144, 9), 9};
      }
      return codes;
    }();
    return table;
  }

  // Lengths 3..258: their code (257..285) and extra bits, in one put each.
  static const std::array<Code, 259>& length_codes() {
    static const std::array<Code, 259> table = [] {
      static constexpr int kBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                        31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
      static constexpr int kExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
      std::array<Code, 259> codes{};
      for (int length = 3; length <= 258; ++length) {
        int index = 0;
        while (index + 1 < 29 && kBase[index + 1] <= length) ++index;
        const int symbol = 257 + index;
        // Symbols 256-279 have seven bits from 0, 280-287 eight from 0xC0.
        const Code code = symbol < 280 ? Code{reversed(static_cast<std::uint32_t>(symbol - 256), 7), 7}
                                       : Code{reversed(static_cast<std::uint32_t>(0xC0 + symbol - 280), 8), 8};
        codes[static_cast<std::size_t>(length)] = Code{
            code.bits | static_cast<std::uint32_t>(length - kBase[index]) << code.count, code.count + kExtra[index]};
      }
      return codes;
    }();
    return table;
  }

  void put(std::uint32_t bits, int count) {
    pending_ |= static_cast<std::uint64_t>(bits) << count_;
    count_ += count;
    if (count_ >= 32) {
      const char bytes[4] = {static_cast<char>(pending_), static_cast<char>(pending_ >> 8),
                             static_cast<char>(pending_ >> 16), static_cast<char>(pending_ >> 24)};
      out_.append(bytes, 4);
      pending_ >>= 32;
      count_ -= 32;
    }
  }
  void flush_byte() {
    out_ += static_cast<char>(pending_ & 0xFF);
    pending_ >>= 8;
    count_ = std::max(0, count_ - 8);
  }

  std::string& out_;
  int distance_ = 0;  // the last distance and its code with extra bits
  Code distance_code_;
  std::uint64_t pending_ = 0;
  int count_ = 0;
};

// How many bytes from at on equal those above them, up to end.
int same_run(const std::uint8_t* row, const std::uint8_t* above, int at, int end) {
  int n = at;
  if constexpr (std::endian::native == std::endian::little) {
    for (; n + 8 <= end; n += 8) {
      std::uint64_t a = 0, b = 0;
      std::memcpy(&a, row + n, 8);
      std::memcpy(&b, above + n, 8);
      if (a != b) return n - at + std::countr_zero(a ^ b) / 8;
    }
  }
  while (n < end && row[n] == above[n]) ++n;
  return n - at;
}

// One filtered row (its filter byte first) into the stream; above is the
// row before it, or null for the first.
void deflate_row(FixedDeflate& deflate, const std::vector<std::uint8_t>& row, const std::uint8_t* above) {
  const int end = static_cast<int>(row.size());
  const std::uint8_t* bytes = row.data();
  int at = 0;
  while (at < end) {
    const int up = above != nullptr ? same_run(bytes, above, at, end) : 0;
    int run = 0;
    if (at > 0) {
      while (at + run < end && bytes[at + run] == bytes[at - 1]) ++run;
    }
    if (up >= 3 && up >= run) {
      deflate.long_match(up, end);  // a row's length back: the same column above
      at += up;
    } else if (run >= 3) {
      deflate.long_match(run, 1);
      at += run;
    } else {
      deflate.literal(bytes[at++]);
    }
  }
}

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
  const std::size_t row_bytes = depth == 4 ? (width + 1) / 2 : width;
  // Filter 0 (none) on every row: the matches with the row above do what
  // the Up filter would. Distances reach 32768 bytes at most.
  const bool up_matches = row_bytes + 1 <= 32768;

  std::string zlib("\x78\x01", 2);  // deflate, 32K window, no dictionary
  zlib.reserve(row_bytes * static_cast<std::size_t>(image.height) / 8 + 64);
  FixedDeflate deflate(zlib);
  std::vector<std::uint8_t> row(row_bytes + 1, 0), above(row_bytes + 1, 0);
  uLong adler = adler32(0, nullptr, 0);
  for (int y = 0; y < image.height; ++y) {
    pack_row(image.pixels.data() + static_cast<std::size_t>(y) * width, width, depth, row.data() + 1);
    adler = adler32(adler, row.data(), static_cast<uInt>(row.size()));
    deflate_row(deflate, row, y > 0 && up_matches ? above.data() : nullptr);
    row.swap(above);
  }
  deflate.finish();
  append_be32(zlib, static_cast<std::uint32_t>(adler));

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
