/*
 * Turns a caller's literals and matches into a zlib stream. zlib_stream cuts the tokens into
 * blocks and passes each, with the bytes it covers, to put_block, which counts the symbols, works
 * out the exact size of the two Huffman forms and an upper bound for the stored one, and writes
 * the cheapest. limited_code_lengths makes code lengths from the counts and Code makes bits from
 * the lengths, so a dynamic block sends lengths alone. All blocks share one BitWriter, since a
 * block may begin in the middle of a byte; stored data and the checksum need it aligned first.
 */
#include "platform/terminal/deflate.h"

#include <algorithm>
#include <array>
#include <vector>

namespace lumo {
namespace {

constexpr int kLitLenSymbols = 286;  // 0-255 bytes, 256 end of block, 257-285 lengths
constexpr int kDistanceSymbols = 30;
constexpr int kCodeLengthSymbols = 19;
constexpr int kEndOfBlock = 256;

// Symbol 257 + i stands for the lengths from kLengthBase[i] up, the offset going out in
// kLengthExtra[i] bits. Length 14 has i = 9 (base 13) and offset 1; 258 has a symbol of its own.
constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order the code-length code's lengths are written in.
constexpr std::array<int, kCodeLengthSymbols> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                  11, 4,  12, 3, 13, 2, 14, 1, 15};

// Length 3..258 to its symbol's index (0..28), distance 1..32768 to its
// symbol: tables built once.
struct SymbolTables {
  std::array<std::uint8_t, 259> length_index{};
  // Above 256 a slot covers 128 distances, which is exact because the bases from 257 up are all
  // one more than a multiple of 128. Distance 300 uses slot 256 + (299 >> 7) = 258, which holds
  // symbol 16 (base 257); slots 256 and 257 stay unused.
  std::array<std::uint8_t, 512> distance_index{};  // distances 1-256, then (distance-1) >> 7
  SymbolTables() {
    for (int length = 3; length <= 258; ++length) {
      int index = 0;
      while (index + 1 < 29 && kLengthBase[index + 1] <= length) ++index;
      length_index[static_cast<std::size_t>(length)] = static_cast<std::uint8_t>(index);
    }
    int index = 0;
    for (int d = 1; d <= 32768; d += d <= 256 ? 1 : 128) {
      while (index + 1 < 30 && kDistanceBase[static_cast<std::size_t>(index + 1)] <= d) ++index;
      distance_index[static_cast<std::size_t>(d <= 256 ? d - 1 : 256 + ((d - 1) >> 7))] =
          static_cast<std::uint8_t>(index);
    }
  }
  int distance(int d) const {
    return distance_index[static_cast<std::size_t>(d <= 256 ? d - 1 : 256 + ((d - 1) >> 7))];
  }
};

const SymbolTables& symbols() {
  static const SymbolTables tables;
  return tables;
}

class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  // Up to 32 bits, the first to go out in bit 0.
  void put(std::uint32_t bits, int count) {
    // Fewer than 32 bits wait between calls, so 32 more fit in the 64. Bits above count must be
    // zero, or they would mix with the next ones put.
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
  // To the next byte boundary, the bits in between zero.
  void align() {
    while (count_ > 0) {
      out_ += static_cast<char>(pending_ & 0xFF);
      pending_ >>= 8;
      count_ = std::max(0, count_ - 8);
    }
  }
  // For whole bytes that skip the bit buffer: use it only when no bits are pending, else the bytes
  // would overtake them.
  std::string& bytes() { return out_; }

 private:
  std::string& out_;
  std::uint64_t pending_ = 0;
  int count_ = 0;
};

// A prefix code: each symbol's length and its bits reversed, ready to put.
struct Code {
  // Must stay declared before bits, whose size is read from it after the move.
  std::vector<std::uint8_t> lengths;
  std::vector<std::uint32_t> bits;

  explicit Code(std::vector<std::uint8_t> of) : lengths(std::move(of)), bits(lengths.size()) {
    // Canonical codes (RFC 1951, 3.2.2): shorter first, in symbol order.
    std::array<std::uint32_t, 17> count{}, next{};
    for (const std::uint8_t length : lengths) ++count[length];
    // Unused symbols take no code, so they must not shift the first codes.
    count[0] = 0;
    // Lengths 2, 1, 3, 3 give the first codes 0, 2 and 6 for 1, 2 and 3 bits, so the symbols get
    // 10, 0, 110 and 111.
    for (int bits_n = 1; bits_n <= 16; ++bits_n) next[bits_n] = (next[bits_n - 1] + count[bits_n - 1]) << 1;
    for (std::size_t s = 0; s < lengths.size(); ++s) {
      const int n = lengths[s];
      if (n == 0) continue;
      std::uint32_t code = next[n]++, reversed = 0;
      // Huffman codes go out from their top bit, but BitWriter sends bit 0 first: 110 is kept as
      // 011.
      for (int i = 0; i < n; ++i) reversed |= ((code >> i) & 1U) << (n - 1 - i);
      bits[s] = reversed;
    }
  }
  void put(BitWriter& out, int symbol) const {
    out.put(bits[static_cast<std::size_t>(symbol)], lengths[static_cast<std::size_t>(symbol)]);
  }
};

const Code& fixed_literal_code() {
  static const Code code = [] {
    // Symbols 286 and 287 are never put but count in the code: with 152 symbols of 8 bits the
    // 9-bit codes start at (48 + 152) * 2 = 400; with 150 they would start at 396.
    std::vector<std::uint8_t> lengths(288);
    for (int s = 0; s < 288; ++s) lengths[static_cast<std::size_t>(s)] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    return Code(std::move(lengths));
  }();
  return code;
}

const Code& fixed_distance_code() {
  static const Code code(std::vector<std::uint8_t>(30, 5));
  return code;
}

// What a block's tokens use of each alphabet, and their extra bits.
struct Histogram {
  std::array<std::uint32_t, kLitLenSymbols> lit_len{};
  std::array<std::uint32_t, kDistanceSymbols> distance{};
  std::uint64_t extra_bits = 0;

  explicit Histogram(std::span<const DeflateToken> tokens) {
    const SymbolTables& t = symbols();
    for (const DeflateToken token : tokens) {
      if (token.is_literal()) {
        ++lit_len[token.length];
        continue;
      }
      const int l = t.length_index[token.length];
      const int d = t.distance(token.distance);
      ++lit_len[static_cast<std::size_t>(257 + l)];
      ++distance[static_cast<std::size_t>(d)];
      extra_bits += static_cast<std::uint64_t>(kLengthExtra[static_cast<std::size_t>(l)] +
                                               kDistanceExtra[static_cast<std::size_t>(d)]);
    }
    lit_len[kEndOfBlock] = 1;
  }

  // The tokens' size under the given codes, end of block included, but without the 3-bit block
  // header and any code tables. The extra bits cost the same under every code, so they are summed
  // once.
  std::uint64_t bits_with(const std::vector<std::uint8_t>& lit_lengths,
                          const std::vector<std::uint8_t>& distance_lengths) const {
    std::uint64_t bits = extra_bits;
    for (int s = 0; s < kLitLenSymbols; ++s)
      bits += std::uint64_t{lit_len[s]} * lit_lengths[static_cast<std::size_t>(s)];
    for (int s = 0; s < kDistanceSymbols; ++s)
      bits += std::uint64_t{distance[s]} * distance_lengths[static_cast<std::size_t>(s)];
    return bits;
  }
};

// The code lengths of both alphabets as code-length symbols: 0-15 a
// length, 16 the previous one 3-6 times again, 17 and 18 runs of zeros.
struct LengthRuns {
  struct Item {
    std::uint8_t symbol;
    std::uint8_t extra;  // the repeat count less its base
  };
  std::vector<Item> items;
  std::array<std::uint32_t, kCodeLengthSymbols> freqs{};

  LengthRuns() = default;
  // A run of 140 zeros becomes symbol 18 with extra 127 (138 zeros) and two plain zeros. A run of
  // eight 5s becomes a 5, symbol 16 with extra 3 (six more) and a last 5.
  explicit LengthRuns(const std::vector<std::uint8_t>& lengths) {
    std::size_t i = 0;
    while (i < lengths.size()) {
      const std::uint8_t length = lengths[i];
      std::size_t run = 1;
      while (i + run < lengths.size() && lengths[i + run] == length) ++run;
      i += run;
      if (length == 0) {
        while (run >= 11) {
          const std::size_t n = std::min<std::size_t>(run, 138);
          add(18, static_cast<std::uint8_t>(n - 11));
          run -= n;
        }
        if (run >= 3) {
          add(17, static_cast<std::uint8_t>(run - 3));
          run = 0;
        }
      } else {
        add(length, 0);
        // Symbol 16 repeats the length before it, so the first of a run has to be written as
        // itself.
        --run;
        while (run >= 3) {
          const std::size_t n = std::min<std::size_t>(run, 6);
          add(16, static_cast<std::uint8_t>(n - 3));
          run -= n;
        }
      }
      for (; run > 0; --run) add(length, 0);
    }
  }
  void add(std::uint8_t symbol, std::uint8_t extra) {
    items.push_back({symbol, extra});
    ++freqs[symbol];
  }
};

constexpr int extra_bits_of_length_symbol(int symbol) {
  return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0;
}

void put_tokens(BitWriter& out, std::span<const DeflateToken> tokens, const Code& lit_len, const Code& distance) {
  const SymbolTables& t = symbols();
  for (const DeflateToken token : tokens) {
    if (token.is_literal()) {
      lit_len.put(out, token.length);
      continue;
    }
    const int l = t.length_index[token.length];
    lit_len.put(out, 257 + l);
    out.put(static_cast<std::uint32_t>(token.length - kLengthBase[static_cast<std::size_t>(l)]),
            kLengthExtra[static_cast<std::size_t>(l)]);
    const int d = t.distance(token.distance);
    distance.put(out, d);
    out.put(static_cast<std::uint32_t>(token.distance - kDistanceBase[static_cast<std::size_t>(d)]),
            kDistanceExtra[static_cast<std::size_t>(d)]);
  }
  lit_len.put(out, kEndOfBlock);
}

// A dynamic block's header: its codes, as RFC 1951, 3.2.7 writes them.
struct DynamicHeader {
  std::vector<std::uint8_t> lit_lengths, distance_lengths;
  int lit_count = 257, distance_count = 1, length_code_count = 4;
  std::vector<std::uint8_t> length_code_lengths = std::vector<std::uint8_t>(kCodeLengthSymbols);
  LengthRuns runs;
  std::uint64_t bits = 0;

  explicit DynamicHeader(const Histogram& histogram) : lit_lengths(kLitLenSymbols), distance_lengths(kDistanceSymbols) {
    limited_code_lengths(histogram.lit_len, 15, lit_lengths);
    // With no matches in the block, distance symbols 0 and 1 still get one bit each.
    limited_code_lengths(histogram.distance, 15, distance_lengths);
    lit_count = kLitLenSymbols;
    while (lit_count > 257 && lit_lengths[static_cast<std::size_t>(lit_count - 1)] == 0) --lit_count;
    distance_count = kDistanceSymbols;
    while (distance_count > 1 && distance_lengths[static_cast<std::size_t>(distance_count - 1)] == 0) --distance_count;
    // One sequence for both alphabets, so a run may pass from the literal lengths into the
    // distance lengths, as the format allows.
    std::vector<std::uint8_t> all(lit_lengths.begin(), lit_lengths.begin() + lit_count);
    all.insert(all.end(), distance_lengths.begin(), distance_lengths.begin() + distance_count);
    runs = LengthRuns(all);
    // At most 7, because each of these lengths is sent in 3 bits.
    limited_code_lengths(runs.freqs, 7, length_code_lengths);
    length_code_count = kCodeLengthSymbols;
    while (length_code_count > 4 &&
           length_code_lengths[static_cast<std::size_t>(kCodeLengthOrder[length_code_count - 1])] == 0)
      --length_code_count;
    // Has to agree with what put() writes, as put_block chooses by it. The block's own 3 header
    // bits are not in it.
    bits = 5 + 5 + 4 + 3 * static_cast<std::uint64_t>(length_code_count);
    for (const LengthRuns::Item item : runs.items)
      bits += static_cast<std::uint64_t>(length_code_lengths[item.symbol] + extra_bits_of_length_symbol(item.symbol));
  }

  void put(BitWriter& out) const {
    out.put(static_cast<std::uint32_t>(lit_count - 257), 5);
    out.put(static_cast<std::uint32_t>(distance_count - 1), 5);
    out.put(static_cast<std::uint32_t>(length_code_count - 4), 4);
    for (int i = 0; i < length_code_count; ++i)
      out.put(length_code_lengths[static_cast<std::size_t>(kCodeLengthOrder[static_cast<std::size_t>(i)])], 3);
    const Code length_code(length_code_lengths);
    for (const LengthRuns::Item item : runs.items) {
      length_code.put(out, item.symbol);
      out.put(item.extra, extra_bits_of_length_symbol(item.symbol));
    }
  }
};

// One block (or, stored, as many as 65535 bytes a block needs) of tokens
// covering bytes.
void put_block(BitWriter& out, std::span<const DeflateToken> tokens, std::span<const std::uint8_t> bytes, bool last) {
  const Histogram histogram(tokens);
  const DynamicHeader dynamic(histogram);
  const std::uint64_t dynamic_bits = dynamic.bits + histogram.bits_with(dynamic.lit_lengths, dynamic.distance_lengths);
  const std::uint64_t fixed_bits = histogram.bits_with(fixed_literal_code().lengths, fixed_distance_code().lengths);
  // Stored: a header and its padding (at most a byte) and LEN, NLEN for
  // each piece of up to 65535 bytes.
  const std::uint64_t pieces = std::max<std::uint64_t>(1, (bytes.size() + 65534) / 65535);
  // A piece has 3 header bits, up to 7 of padding and 32 for LEN and NLEN: 70000 bytes take two
  // pieces, at most 84 + 560000 bits.
  const std::uint64_t stored_bits = pieces * (3 + 7 + 32) + 8 * std::uint64_t{bytes.size()};
  // The other two sizes lack their 3 header bits, hence the + 3.
  if (stored_bits < std::min(dynamic_bits, fixed_bits) + 3) {
    std::size_t at = 0;
    // Runs once even for no bytes, so an empty block is still written.
    do {
      const std::size_t n = std::min<std::size_t>(bytes.size() - at, 65535);
      out.put(last && at + n == bytes.size() ? 1 : 0, 3);  // BTYPE 00
      out.align();
      const auto len = static_cast<std::uint32_t>(n);
      // On an aligned writer 32 bits go out at once, so the raw bytes can follow directly. For n =
      // 5 these are the bytes 05 00 FA FF.
      out.put(len | (~len & 0xFFFF) << 16, 32);
      out.bytes().append(reinterpret_cast<const char*>(bytes.data() + at), n);
      at += n;
    } while (at < bytes.size());
  } else if (fixed_bits <= dynamic_bits) {
    // Bit 0 is the final flag and the two bits above it the type: 01 fixed, 10 dynamic.
    out.put(last ? 0b011 : 0b010, 3);
    put_tokens(out, tokens, fixed_literal_code(), fixed_distance_code());
  } else {
    out.put(last ? 0b101 : 0b100, 3);
    dynamic.put(out);
    put_tokens(out, tokens, Code(dynamic.lit_lengths), Code(dynamic.distance_lengths));
  }
}

}  // namespace

// At most 2^limit symbols may be used, or no code of that depth could hold them; the calls here
// have up to 286 symbols at 15 bits and 19 at 7.
void limited_code_lengths(std::span<const std::uint32_t> freqs, int limit, std::span<std::uint8_t> lengths) {
  std::fill(lengths.begin(), lengths.end(), 0);
  // The used symbols by rising frequency; one or none gets company.
  std::vector<std::pair<std::uint32_t, int>> leaves;
  for (std::size_t s = 0; s < freqs.size(); ++s)
    if (freqs[s] > 0) leaves.emplace_back(freqs[s], static_cast<int>(s));
  for (int s = 0; leaves.size() < 2 && s < static_cast<int>(freqs.size()); ++s)
    if (freqs[static_cast<std::size_t>(s)] == 0) leaves.emplace_back(0, s);
  std::sort(leaves.begin(), leaves.end());
  const std::size_t n = leaves.size();
  if (n < 2) {
    if (n == 1) lengths[static_cast<std::size_t>(leaves[0].second)] = 1;
    return;
  }
  // Huffman's tree with two queues: the leaves in order, and the inner
  // nodes, which are made in order of weight too.
  std::vector<std::uint64_t> weight(2 * n - 1);
  std::vector<std::size_t> parent(2 * n - 1);
  for (std::size_t i = 0; i < n; ++i) weight[i] = leaves[i].first;
  std::size_t leaf = 0, inner = n;
  // Takes the lighter front of the two queues, the leaf on a tie, which keeps the tree shallow.
  // When inner >= made no inner node is waiting, and its weight is not set yet. Counts 1, 1, 2, 4
  // make nodes of weight 2, 4 and 8 and depths 3, 3, 2, 1.
  auto take = [&](std::size_t made) {
    return leaf < n && (inner >= made || weight[leaf] <= weight[inner]) ? leaf++ : inner++;
  };
  for (std::size_t made = n; made < 2 * n - 1; ++made) {
    const std::size_t a = take(made);
    const std::size_t b = take(made);
    weight[made] = weight[a] + weight[b];
    parent[a] = parent[b] = made;
  }
  std::vector<int> depth(2 * n - 1, 0);
  // A parent is made after its children and so has a higher index; going down finds its depth
  // ready.
  for (std::size_t i = 2 * n - 1; i-- > 0;)
    if (i != 2 * n - 2) depth[i] = depth[parent[i]] + 1;
  // Codes deeper than the limit go up to it; then, while the lengths ask
  // for more codes than there are, one code at the limit moves below a
  // shorter one, which grows a bit.
  std::vector<std::uint32_t> count(static_cast<std::size_t>(std::max(limit, 1) + 1), 0);
  for (std::size_t i = 0; i < n; ++i) ++count[static_cast<std::size_t>(std::min(depth[i], limit))];
  // The code space used, in units of one code at the limit; a full code has 1 << limit. With limit
  // 3, depths 4, 4, 3, 2, 1 are cut to 3, 3, 3, 2, 1, which take 3 + 2 + 4 = 9 of 8.
  std::uint64_t kraft = 0;
  for (int l = 1; l <= limit; ++l) kraft += std::uint64_t{count[static_cast<std::size_t>(l)]} << (limit - l);
  while (kraft > (std::uint64_t{1} << limit)) {
    --count[static_cast<std::size_t>(limit)];
    for (int l = limit - 1; l > 0; --l) {
      if (count[static_cast<std::size_t>(l)] > 0) {
        --count[static_cast<std::size_t>(l)];
        count[static_cast<std::size_t>(l + 1)] += 2;
        break;
      }
    }
    // Two codes a bit longer take the space of the one they replace, so just the code removed at
    // the limit counts. The example ends as 3, 3, 3, 3, 1, exactly 8.
    --kraft;
  }
  // The longest codes to the rarest symbols.
  std::size_t next = 0;
  // The counts still add up to n, so each leaf gets one length.
  for (int l = limit; l >= 1; --l) {
    for (std::uint32_t k = 0; k < count[static_cast<std::size_t>(l)]; ++k)
      lengths[static_cast<std::size_t>(leaves[next++].second)] = static_cast<std::uint8_t>(l);
  }
}

std::string zlib_stream(std::span<const std::uint8_t> data, std::span<const DeflateToken> tokens, std::uint32_t adler) {
  std::string out("\x78\x01", 2);  // deflate, 32K window, no dictionary
  out.reserve(data.size() / 8 + 64);
  BitWriter bits(out);
  std::size_t token = 0, byte = 0;
  // Runs once even without tokens, as the stream needs a final block. 40000 tokens make blocks of
  // 16384, 16384 and 7232.
  do {
    const std::size_t n = std::min(tokens.size() - token, kDeflateBlockTokens);
    const std::span<const DeflateToken> block = tokens.subspan(token, n);
    std::size_t covered = 0;
    for (const DeflateToken t : block) covered += static_cast<std::size_t>(t.size());
    put_block(bits, block, data.subspan(byte, covered), token + n == tokens.size());
    token += n;
    byte += covered;
  } while (token < tokens.size());
  // The checksum starts on a byte boundary, and its top byte goes first.
  bits.align();
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((adler >> shift) & 0xFF);
  return out;
}

}  // namespace lumo
