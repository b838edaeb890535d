// The deflate writer behind the kitty PNGs: token streams chosen for what
// the block forms and the code tables must get right, read back by zlib.
#include "platform/terminal/deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <vector>

namespace lumo {
namespace {

struct Stream {
  std::vector<std::uint8_t> data;
  std::vector<DeflateToken> tokens;

  void literal(std::uint8_t byte) {
    data.push_back(byte);
    tokens.push_back(DeflateToken::literal(byte));
  }
  void match(int length, int distance) {
    for (int i = 0; i < length; ++i) data.push_back(data[data.size() - static_cast<std::size_t>(distance)]);
    tokens.push_back(DeflateToken::match(length, distance));
  }
};

std::vector<std::uint8_t> inflated(const std::string& zlib, std::size_t size, std::string& error) {
  std::vector<std::uint8_t> out(size + 1);
  uLongf got = static_cast<uLongf>(out.size());
  const int status =
      uncompress(out.data(), &got, reinterpret_cast<const Bytef*>(zlib.data()), static_cast<uLong>(zlib.size()));
  if (status != Z_OK) error = "zlib: " + std::to_string(status);
  out.resize(got);
  return out;
}

// The first sizes of the Fibonacci numbers make a Huffman tree as deep as
// it can be: 18 symbols, 17 levels, past deflate's 15.
std::vector<std::uint32_t> fibonacci(int count) {
  std::vector<std::uint32_t> out{1, 1};
  while (static_cast<int>(out.size()) < count) out.push_back(out[out.size() - 1] + out[out.size() - 2]);
  return out;
}

// Literals whose code lengths, written as the code-length code's symbols,
// come in the Fibonacci numbers (a tree 9 deep, past that code's 7 bits):
// symbol 18 once (102 zeros), 17 once (10 zeros), length 1 twice (the two
// distance codes of a block without matches), 16 three times (runs of four
// equal lengths), 0 five times (single zeros), then lengths 4, 6, 14, 7 and
// 11 for 8, 13, 21, 34 and 55 symbols. Frequencies of 2^(14 - length) give
// exactly these lengths, 16384 symbols with the end of block: one block.
void code_length_code_past_7(Stream& s) {
  std::array<int, 15> left{};  // lengths written once, not in a run
  left[4] = 8;
  left[6] = 13;
  left[14] = 21 - 1 - 1;  // less the run's first and the end of block
  left[7] = 34;
  left[11] = 55 - 2;       // less the runs' firsts
  std::vector<int> order;  // neighbours differ: the most left of another length
  for (int previous = 0;;) {
    int pick = 0;
    for (int l = 1; l < 15; ++l) {
      if (l != previous && left[static_cast<std::size_t>(l)] > left[static_cast<std::size_t>(pick)]) pick = l;
    }
    if (left[static_cast<std::size_t>(pick)] == 0) break;
    order.push_back(pick);
    --left[static_cast<std::size_t>(pick)];
    previous = pick;
  }
  std::vector<int> lengths(102, 0);
  int runs = 0, zeros = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    lengths.push_back(order[i]);
    const int next = i + 1 < order.size() ? order[i + 1] : 14;
    const int run = runs == 1 ? 14 : 11;
    if (i == 5) {
      lengths.insert(lengths.end(), 10, 0);
    } else if (i % 20 == 10 && zeros < 5) {
      lengths.push_back(0);
      ++zeros;
    } else if (runs < 3 && i > 20 && order[i] != run && next != run) {
      lengths.insert(lengths.end(), 4, run);
      ++runs;
    }
  }
  lengths.push_back(14);  // the end of block's
  ASSERT_EQ(lengths.size(), 257U);
  ASSERT_EQ(runs, 3);
  ASSERT_EQ(zeros, 5);
  std::vector<std::uint8_t> bytes;
  for (std::size_t b = 0; b < 256; ++b) {
    if (lengths[b] > 0) bytes.insert(bytes.end(), std::size_t{1} << (14 - lengths[b]), static_cast<std::uint8_t>(b));
  }
  std::shuffle(bytes.begin(), bytes.end(), std::mt19937(17));
  for (const std::uint8_t byte : bytes) s.literal(byte);
}

// Blocks of literals used in stretches of 1 to 12 bytes, unused or at one
// of four frequencies, and in every other block matches at a few
// distances: code lengths in runs, and runs of zeros, of every length.
void code_length_runs_of_every_kind(Stream& s) {
  constexpr int kDistances[] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769};
  std::mt19937 random(13);
  for (int block = 0; block < 40; ++block) {
    std::vector<std::uint8_t> bytes;
    const unsigned unused = 1 + static_cast<unsigned>(block) % 8;  // in 9
    int stretch = 0;
    bool used = false;
    std::size_t freq = 1;
    for (int b = 0; b < 256; ++b) {
      if (stretch == 0) {
        stretch = 1 + static_cast<int>(random() % 12);
        used = random() % 9 >= unused;
        freq = std::size_t{1} << (random() % 4);
      }
      --stretch;
      if (used) bytes.insert(bytes.end(), freq, static_cast<std::uint8_t>(b));
    }
    if (bytes.empty()) bytes.push_back(static_cast<std::uint8_t>(block));
    std::shuffle(bytes.begin(), bytes.end(), random);
    const unsigned distances = random();  // a subset, one bit each
    for (std::size_t i = 0; i < kDeflateBlockTokens; ++i) {
      const int distance = kDistances[random() % 20];
      if (block % 2 == 1 && i % 8 == 0 && (distances >> (distance % 20) & 1U) != 0 &&
          s.data.size() >= static_cast<std::size_t>(distance)) {
        s.match(3 + static_cast<int>(random() % 20), distance);
      } else {
        s.literal(bytes[i % bytes.size()]);
      }
    }
  }
}

TEST(Deflate, TokenStreamsInflateToTheirBytes) {
  struct Case {
    const char* name;
    void (*build)(Stream&);
    std::size_t at_most;  // bytes of stream, 0 for no bound
  } const kCases[] = {
      {"nothing", [](Stream&) {}, 16},
      // One literal over many blocks: a one-bit code, the other 285
      // lengths zero in runs of 17 and 18.
      {"one literal, many blocks",
       [](Stream& s) {
         for (int i = 0; i < 5 * static_cast<int>(kDeflateBlockTokens) + 7; ++i) s.literal('a');
       },
       5 * kDeflateBlockTokens / 8 + 6 * 100},
      // Equal lengths in long runs: code 16 after each first one.
      {"every literal as often",
       [](Stream& s) {
         for (int round = 0; round < 20; ++round)
           for (int byte = 0; byte < 256; ++byte) s.literal(static_cast<std::uint8_t>(byte * 7 + round));
       },
       0},
      // With the end of block's one, the literals' frequencies are the
      // Fibonacci numbers: a tree 18 deep.
      {"Fibonacci literals, code limited to 15 bits",
       [](Stream& s) {
         const std::vector<std::uint32_t> freqs = fibonacci(19);
         std::vector<std::uint8_t> bytes;
         for (std::size_t b = 1; b < freqs.size(); ++b)
           bytes.insert(bytes.end(), freqs[b], static_cast<std::uint8_t>(b * 11));
         std::shuffle(bytes.begin(), bytes.end(), std::mt19937(3));
         for (const std::uint8_t byte : bytes) s.literal(byte);
       },
       0},
      {"Fibonacci lengths and distances",
       [](Stream& s) {
         for (int i = 0; i < 400; ++i) s.literal(static_cast<std::uint8_t>(i));
         // The first of each symbol's lengths and distances.
         constexpr int kLengths[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43};
         constexpr int kDistances[] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385};
         const std::vector<std::uint32_t> freqs = fibonacci(18);
         std::vector<int> symbol;
         for (std::size_t k = 0; k < freqs.size(); ++k) symbol.insert(symbol.end(), freqs[k], static_cast<int>(k));
         std::shuffle(symbol.begin(), symbol.end(), std::mt19937(5));
         for (const int k : symbol) s.match(kLengths[k], kDistances[17 - k]);
       },
       0},
      {"code-length code limited to 7 bits", code_length_code_past_7, 0},
      {"code-length runs of every kind", code_length_runs_of_every_kind, 0},
      // Only distance 1: a distance code of one symbol, completed by another.
      {"one distance",
       [](Stream& s) {
         s.literal(9);
         for (int length = 3; length <= 258; ++length) s.match(length, 1);
       },
       0},
      {"every length and distance",
       [](Stream& s) {
         std::mt19937 random(11);
         for (int i = 0; i < 32768; ++i) s.literal(static_cast<std::uint8_t>(random()));
         for (int i = 0; i < 3000; ++i)
           s.match(3 + static_cast<int>(random() % 256), 1 + static_cast<int>(random() % 32768));
         for (int length = 3; length <= 258; ++length) s.match(length, 32768);
       },
       0},
      // Noise: stored blocks.
      {"random bytes",
       [](Stream& s) {
         std::mt19937 random(7);
         for (std::size_t i = 0; i < 2 * kDeflateBlockTokens + 5; ++i) s.literal(static_cast<std::uint8_t>(random()));
       },
       2 * kDeflateBlockTokens + 5 + 3 * 5 + 16},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Stream stream;
    c.build(stream);
    const auto adler = static_cast<std::uint32_t>(
        adler32(adler32(0, nullptr, 0), stream.data.data(), static_cast<uInt>(stream.data.size())));
    const std::string zlib = zlib_stream(stream.data, stream.tokens, adler);
    std::string error;
    const std::vector<std::uint8_t> back = inflated(zlib, stream.data.size(), error);
    ASSERT_EQ(error, "");
    ASSERT_TRUE(back == stream.data);
    if (c.at_most > 0) {
      EXPECT_LE(zlib.size(), c.at_most);
    }
  }
}

TEST(Deflate, CodeLengthsStayWithinTheLimitAndFillTheCode) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> freqs;
    int limit;
    std::vector<std::uint8_t> want;  // empty: only the limit and the sum checked
  } const kCases[] = {
      {"Huffman's own", {1, 1, 2, 4}, 15, {3, 3, 2, 1}},
      {"unused symbols get none", {0, 5, 0, 5, 10, 0}, 15, {0, 2, 0, 2, 1, 0}},
      {"one symbol gets a partner", {0, 0, 7}, 15, {1, 0, 1}},
      {"none: two partners", {0, 0, 0}, 7, {1, 1, 0}},
      {"Fibonacci past 15", fibonacci(30), 15, {}},
      {"Fibonacci past 7", fibonacci(19), 7, {}},
      {"at the limit's edge", fibonacci(16), 15, {15, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> lengths(c.freqs.size());
    limited_code_lengths(c.freqs, c.limit, lengths);
    if (!c.want.empty()) {
      EXPECT_EQ(lengths, c.want);
    }
    // Complete (the Kraft sum is one) and within the limit; the rarest
    // symbols no shorter than the commonest.
    std::uint64_t kraft = 0;
    for (std::size_t s = 0; s < lengths.size(); ++s) {
      EXPECT_LE(lengths[s], c.limit);
      if (lengths[s] > 0) kraft += std::uint64_t{1} << (c.limit - lengths[s]);
      if (s > 0 && c.freqs[s] > c.freqs[s - 1] && lengths[s - 1] > 0) {
        EXPECT_LE(lengths[s], lengths[s - 1]);
      }
    }
    EXPECT_EQ(kraft, std::uint64_t{1} << c.limit);
  }
}

}  // namespace
}  // namespace lumo
