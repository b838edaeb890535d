#pragma once
// A Scream Tracker 3 module writer: header, orders, 8-bit sample
// instruments and packed patterns of 64 rows.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lumo::issue {

inline constexpr int kS3mRows = 64;
inline constexpr int kS3mChannels = 32;
inline constexpr std::uint8_t kNoNote = 255;
inline constexpr std::uint8_t kNoteOff = 254;
inline constexpr std::uint8_t kNoVolume = 255;

// A note: octave 0-7 and semitone 0-11 (C = 0).
constexpr std::uint8_t s3m_note(int octave, int semitone) {
  return static_cast<std::uint8_t>((octave << 4) | semitone);
}
// The same from a key number: 12 steps an octave, 60 is C-4 (middle C with
// our 32-sample waveforms at 8363 Hz).
constexpr std::uint8_t s3m_note_from_key(int key) { return s3m_note(key / 12 - 1, key % 12); }

struct S3mCell {
  std::uint8_t note = kNoNote;
  std::uint8_t instrument = 0;     // 1-based, 0 none
  std::uint8_t volume = kNoVolume;  // 0-64
  std::uint8_t command = 0;        // 'A' = 1 ... 0 none
  std::uint8_t info = 0;
  bool empty() const { return note == kNoNote && instrument == 0 && volume == kNoVolume && command == 0; }
};

struct S3mPattern {
  std::vector<std::array<S3mCell, kS3mChannels>> rows = std::vector<std::array<S3mCell, kS3mChannels>>(kS3mRows);
  S3mCell& at(int row, int channel) { return rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(channel)]; }
};

struct S3mSample {
  std::string name;                 // up to 27 characters
  std::vector<std::int8_t> data;    // signed; written as unsigned bytes
  bool loop = false;
  std::uint32_t loop_start = 0;
  std::uint32_t loop_end = 0;
  std::uint8_t volume = 64;
  std::uint32_t c2_speed = 8363;    // playback rate of C-4
};

struct S3mSong {
  std::string title;                // up to 27 characters
  std::uint8_t speed = 6;           // ticks per row
  std::uint8_t tempo = 125;         // beats per minute
  std::vector<int> channel_pans;    // per used channel: 0-7 left, 8-15 right
  std::vector<S3mSample> samples;
  std::vector<S3mPattern> patterns;
  std::vector<std::uint8_t> orders;  // pattern numbers in playing order
};

std::string write_s3m(const S3mSong& song);

}  // namespace lumo::issue
