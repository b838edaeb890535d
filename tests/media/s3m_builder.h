/*
 * Turns a plain description of orders, patterns and notes into the bytes of a module file that a
 * player can load. build_s3m lays the parts out front to back in one growing vector: header, order
 * list, pointer tables, instrument headers, packed patterns and sample data. Places are stored in
 * units of 16 bytes, so a part is aligned before its pointer is written. The put helpers write
 * over bytes that must already be there and do not extend the vector. Callers keep their values in
 * the ranges noted at the fields.
 */
#pragma once
// A tiny Scream Tracker 3 module writer for tests and benchmarks: one looped
// 8-bit sample per instrument, patterns given as note lists.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace lumo::test {

struct S3mNote {
  int row = 0;
  int channel = 0;
  int octave = 4;       // note = octave * 12 + semitone
  int semitone = 0;     // 0 C .. 11 B; -1 no note; -2 note off
  // Note and instrument share one flag in the file: both are left out only when semitone is -1 and
  // this is 0.
  int instrument = 1;   // 0 none
  int volume = -1;      // -1 none, else 0-64
  char command = 0;     // 'A'..'Z', 0 none
  int info = 0;
};

struct S3mSong {
  std::string name = "test song";
  int channels = 4;
  int speed = 6;
  int tempo = 125;
  int instruments = 2;
  // Indexes into patterns, in playing order.
  std::vector<int> orders{0};
  std::vector<std::vector<S3mNote>> patterns{{}};  // 64 rows each
};

namespace s3m_detail {
// Low byte first: 0x1320 is stored as 20 13.
inline void put16(std::vector<std::uint8_t>& b, std::size_t at, int v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
inline void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}
inline void align16(std::vector<std::uint8_t>& b) {
  while (b.size() % 16 != 0) b.push_back(0);
}
// Writes no end mark. Text shorter than its field ends in the zeros the space was filled with, and
// a longer one is cut at max.
inline void put_text(std::vector<std::uint8_t>& b, std::size_t at, const std::string& s,
                     std::size_t max) {
  for (std::size_t i = 0; i < s.size() && i < max; ++i) b[at + i] = static_cast<std::uint8_t>(s[i]);
}
}  // namespace s3m_detail

inline std::vector<std::uint8_t> build_s3m(const S3mSong& song) {
  using namespace s3m_detail;
  constexpr int kSampleLength = 64;
  std::vector<int> orders = song.orders;
  // The order list is kept at an even length; 255 marks the end of the song. One order becomes 0,
  // 255, while two orders stay as they are.
  if (orders.size() % 2 != 0) orders.push_back(255);
  const int order_count = static_cast<int>(orders.size());
  const int instrument_count = song.instruments;
  const int pattern_count = static_cast<int>(song.patterns.size());

  std::vector<std::uint8_t> b(0x60, 0);
  // At most 27 characters, so that the last byte of the 28-byte name field stays zero.
  put_text(b, 0, song.name, 27);
  b[0x1C] = 0x1A;
  b[0x1D] = 16;
  put16(b, 0x20, order_count);
  put16(b, 0x22, instrument_count);
  put16(b, 0x24, pattern_count);
  put16(b, 0x28, 0x1320);
  put16(b, 0x2A, 2);  // unsigned samples
  put_text(b, 0x2C, "SCRM", 4);
  b[0x30] = 64;
  b[0x31] = static_cast<std::uint8_t>(song.speed);
  b[0x32] = static_cast<std::uint8_t>(song.tempo);
  b[0x33] = 0x80 | 48;  // stereo
  for (int c = 0; c < 32; ++c) {
    // Even channels go to the left voices from 0 and odd ones to the right from 8: four channels
    // give 0, 8, 1, 9. The rest are 255, unused.
    b[0x40 + c] = c < song.channels ? static_cast<std::uint8_t>(c % 2 == 0 ? c / 2 : 8 + c / 2) : 255;
  }
  for (int o : orders) b.push_back(static_cast<std::uint8_t>(o));
  const std::size_t instrument_pointers = b.size();
  // Only makes room; the pointers are filled in below as each part gets its place.
  b.resize(b.size() + 2 * (instrument_count + pattern_count), 0);
  const std::size_t pattern_pointers = instrument_pointers + 2 * instrument_count;

  std::vector<std::size_t> instrument_at;
  for (int i = 0; i < instrument_count; ++i) {
    align16(b);
    instrument_at.push_back(b.size());
    put16(b, instrument_pointers + 2 * i, static_cast<int>(b.size() / 16));
    // The header stays blank until its sample's place is known, in the last loop.
    b.resize(b.size() + 0x50, 0);
  }
  for (int p = 0; p < pattern_count; ++p) {
    align16(b);
    const std::size_t start = b.size();
    put16(b, pattern_pointers + 2 * p, static_cast<int>(start / 16));
    // Room for the packed length, written once the pattern is complete.
    b.resize(b.size() + 2, 0);
    for (int row = 0; row < 64; ++row) {
      // The list is searched again for each row, so notes may come in any row order; those with a
      // row outside 0 to 63 are not written.
      for (const S3mNote& n : song.patterns[p]) {
        if (n.row != row) continue;
        std::uint8_t what = static_cast<std::uint8_t>(n.channel & 31);
        if (n.semitone != -1 || n.instrument != 0) what |= 32;
        if (n.volume >= 0) what |= 64;
        if (n.command != 0) what |= 128;
        b.push_back(what);
        if (what & 32) {
          // Octave in the high half, semitone in the low: octave 3 with semitone 10 gives 0x3A.
          const int note = n.semitone == -2 ? 254
                           : n.semitone == -1 ? 255
                                              : (n.octave << 4 | n.semitone);
          b.push_back(static_cast<std::uint8_t>(note));
          b.push_back(static_cast<std::uint8_t>(n.instrument));
        }
        if (what & 64) b.push_back(static_cast<std::uint8_t>(n.volume));
        if (what & 128) {
          b.push_back(static_cast<std::uint8_t>(n.command - 'A' + 1));
          b.push_back(static_cast<std::uint8_t>(n.info));
        }
      }
      // A zero ends the row, also an empty one, so a pattern without notes is 64 zeros after its
      // length.
      b.push_back(0);
    }
    // The length counts its own two bytes.
    put16(b, start, static_cast<int>(b.size() - start));
  }
  for (int i = 0; i < instrument_count; ++i) {
    align16(b);
    const std::size_t at = instrument_at[i];
    const std::size_t data = b.size();
    b[at] = 1;
    put_text(b, at + 1, "SAMPLE" + std::to_string(i + 1) + ".RAW", 12);
    // The sample's place is split: the bits above 16 go here, the low 16 into the next two bytes.
    b[at + 0x0D] = static_cast<std::uint8_t>((data / 16) >> 16);
    put16(b, at + 0x0E, static_cast<int>((data / 16) & 0xFFFF));
    put32(b, at + 0x10, kSampleLength);
    put32(b, at + 0x14, 0);
    put32(b, at + 0x18, kSampleLength);
    b[at + 0x1C] = 64;
    b[at + 0x1F] = 1;  // looped
    put32(b, at + 0x20, 8363);
    put_text(b, at + 0x30, "wave " + std::to_string(i + 1), 27);
    put_text(b, at + 0x4C, "SCRS", 4);
    for (int s = 0; s < kSampleLength; ++s) {
      // instrument 1 a square wave, the others a sine
      const double phase = 2.0 * 3.14159265358979 * s / kSampleLength;
      // The samples are unsigned, so 128 is the middle: the square wave swings 72 to either side
      // of it, the sine up to 90.
      const int value = i == 0 ? (s < kSampleLength / 2 ? 200 : 56)
                               : static_cast<int>(128 + 90 * std::sin(phase));
      b.push_back(static_cast<std::uint8_t>(value));
    }
  }
  return b;
}

}  // namespace lumo::test
