#pragma once
// The entropy half of deflate (RFC 1951) and the zlib wrapper (RFC 1950):
// the caller finds the matches (indexed_png knows what a picture repeats),
// this writes them in blocks, each in the smallest of the three forms:
// Huffman codes made for the block, the fixed codes, or stored.
#include <cstdint>
#include <span>
#include <string>

namespace lumo {

// A literal byte or a match with earlier bytes.
struct DeflateToken {
  std::uint16_t length;    // 3..258 for a match; the byte itself for a literal
  std::uint16_t distance;  // 1..32768 for a match; 0 for a literal

  static DeflateToken literal(std::uint8_t byte) { return {byte, 0}; }
  static DeflateToken match(int length, int distance) {
    return {static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(distance)};
  }
  bool is_literal() const { return distance == 0; }
  // How many bytes of the data the token stands for.
  int size() const { return is_literal() ? 1 : length; }
};

// Tokens per block: enough to pay for a block's code tables, few enough
// that the codes follow the picture as it changes down the screen.
inline constexpr std::size_t kDeflateBlockTokens = 16384;

// The zlib stream of data (header, blocks, its Adler-32 checksum adler),
// tokens covering it in order: their sizes add up to data.size() and every
// match repeats bytes that are there. The caller gives the checksum, which
// it can find faster than a pass over data where it knows repeats.
std::string zlib_stream(std::span<const std::uint8_t> data, std::span<const DeflateToken> tokens, std::uint32_t adler);

// Optimal prefix code lengths for freqs (0 for unused symbols) of at most
// limit bits, written to lengths. At least two symbols get a length, so
// the code is complete, as some decoders want even for one symbol.
void limited_code_lengths(std::span<const std::uint32_t> freqs, int limit, std::span<std::uint8_t> lengths);

}  // namespace lumo
