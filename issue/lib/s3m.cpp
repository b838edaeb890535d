/*
 * Lays out a Scream Tracker 3 module in one growing string. The header and orders come first, then
 * a table of pointers, the instrument headers, the packed patterns and the sample data. Places are
 * known only once the parts before them are written, so the pointer table and instrument headers
 * are reserved as zeros and filled in later. The put functions overwrite bytes that already exist,
 * so the space must be appended before they are called.
 */
#include "issue/lib/s3m.h"

#include <stdexcept>

namespace lumo::issue {
namespace {

constexpr std::size_t kHeaderBytes = 0x60;
constexpr std::size_t kInstrumentBytes = 0x50;

void put8(std::string& out, std::size_t at, std::uint32_t v) { out[at] = static_cast<char>(v & 0xFF); }
// Low byte first, as S3M stores numbers: 1320h becomes 20h 13h.
void put16(std::string& out, std::size_t at, std::uint32_t v) {
  put8(out, at, v);
  put8(out, at + 1, v >> 8);
}
void put32(std::string& out, std::size_t at, std::uint32_t v) {
  put16(out, at, v & 0xFFFF);
  put16(out, at + 2, v >> 16);
}
void put_text(std::string& out, std::size_t at, const std::string& text, std::size_t width) {
  // Stops one short of the width, so the zero already in the last byte ends the text.
  for (std::size_t i = 0; i < width - 1 && i < text.size(); ++i) out[at + i] = text[i];
}

// Pads to the next 16-byte paragraph: S3M places everything by paragraphs.
std::size_t align(std::string& out) {
  while (out.size() % 16 != 0) out.push_back('\0');
  // The size is now the offset of whatever is appended next.
  return out.size();
}

std::string pack_pattern(const S3mPattern& pattern) {
  // Room for the packed length, filled in at the end.
  std::string packed(2, '\0');
  for (const auto& row : pattern.rows) {
    for (int channel = 0; channel < kS3mChannels; ++channel) {
      const S3mCell& cell = row[static_cast<std::size_t>(channel)];
      if (cell.empty()) continue;
      // The low five bits hold the channel, the upper three say which fields follow. A note with a
      // volume on channel 3 gives 3 + 32 + 64 = 99, then note, instrument and volume.
      std::uint8_t what = static_cast<std::uint8_t>(channel);
      // These tests mirror S3mCell::empty, so a cell that gets here sets at least one flag.
      // Without one, channel 0 would write a 0, which ends the row.
      if (cell.note != kNoNote || cell.instrument != 0) what |= 32;
      if (cell.volume != kNoVolume) what |= 64;
      if (cell.command != 0) what |= 128;
      packed.push_back(static_cast<char>(what));
      if (what & 32) {
        packed.push_back(static_cast<char>(cell.note));
        packed.push_back(static_cast<char>(cell.instrument));
      }
      if (what & 64) packed.push_back(static_cast<char>(cell.volume));
      if (what & 128) {
        packed.push_back(static_cast<char>(cell.command));
        packed.push_back(static_cast<char>(cell.info));
      }
    }
    packed.push_back('\0');
  }
  // The length counts its own two bytes: a pattern of 64 empty rows is 66 bytes long.
  put16(packed, 0, static_cast<std::uint32_t>(packed.size()));
  return packed;
}

}  // namespace

std::string write_s3m(const S3mSong& song) {
  if (song.channel_pans.size() > kS3mChannels || song.patterns.empty() || song.orders.empty()) {
    throw std::invalid_argument("an S3M song needs patterns, orders and at most 32 channels");
  }
  std::vector<std::uint8_t> orders = song.orders;
  // 255 is the end mark of an order list, so the extra entry plays nothing.
  if (orders.size() % 2 != 0) orders.push_back(255);  // the order count is even
  const std::size_t instruments = song.samples.size();
  const std::size_t patterns = song.patterns.size();

  std::string out(kHeaderBytes, '\0');
  put_text(out, 0x00, song.title, 28);
  put8(out, 0x1C, 0x1A);
  put8(out, 0x1D, 16);  // type: ST3 module
  put16(out, 0x20, static_cast<std::uint32_t>(orders.size()));
  put16(out, 0x22, static_cast<std::uint32_t>(instruments));
  put16(out, 0x24, static_cast<std::uint32_t>(patterns));
  put16(out, 0x26, 0);
  put16(out, 0x28, 0x1320);  // made with: Scream Tracker 3.20
  put16(out, 0x2A, 2);       // samples are unsigned
  out.replace(0x2C, 4, "SCRM");
  put8(out, 0x30, 64);       // global volume
  put8(out, 0x31, song.speed);
  put8(out, 0x32, song.tempo);
  put8(out, 0x33, 0x80 | 48);  // stereo, master volume 48
  put8(out, 0x34, 16);       // click removal
  put8(out, 0x35, 0);        // no pan table: channels pan by their side
  for (int channel = 0; channel < kS3mChannels; ++channel) {
    const auto index = static_cast<std::size_t>(channel);
    // All 32 channel bytes are written; 255 marks a channel as unused.
    put8(out, 0x40 + index, index < song.channel_pans.size() ? static_cast<std::uint32_t>(song.channel_pans[index]) : 255);
  }
  for (const std::uint8_t order : orders) out.push_back(static_cast<char>(order));
  const std::size_t pointers = out.size();
  // Two bytes for each instrument, then two for each pattern. The loops below depend on this
  // order.
  out.append((instruments + patterns) * 2, '\0');

  std::vector<std::size_t> instrument_at(instruments);
  for (std::size_t i = 0; i < instruments; ++i) {
    instrument_at[i] = align(out);
    // Pointers count 16-byte paragraphs, so offset 1230h is stored as 123h. This only works
    // because align ran first.
    put16(out, pointers + i * 2, static_cast<std::uint32_t>(instrument_at[i] / 16));
    out.append(kInstrumentBytes, '\0');
  }
  for (std::size_t p = 0; p < patterns; ++p) {
    const std::size_t at = align(out);
    put16(out, pointers + (instruments + p) * 2, static_cast<std::uint32_t>(at / 16));
    out += pack_pattern(song.patterns[p]);
  }
  for (std::size_t i = 0; i < instruments; ++i) {
    const S3mSample& sample = song.samples[i];
    const std::size_t data_at = align(out);
    // Flipping the top bit turns signed into unsigned: -128 becomes 0, 0 becomes 128 and 127
    // becomes 255. It matches the sample format set in the header.
    for (const std::int8_t value : sample.data) out.push_back(static_cast<char>(static_cast<std::uint8_t>(value) ^ 0x80));
    const std::size_t at = instrument_at[i];
    put8(out, at + 0x00, 1);  // a sample
    // At most 8 + 4 = 12 characters, which leaves the thirteenth byte as the closing zero.
    put_text(out, at + 0x01, sample.name.substr(0, 8) + ".SMP", 13);
    const std::uint32_t paragraph = static_cast<std::uint32_t>(data_at / 16);
    // The 24-bit paragraph number is stored with its high byte first and then the low word: 12345h
    // becomes 01h 45h 23h.
    put8(out, at + 0x0D, paragraph >> 16);
    put16(out, at + 0x0E, paragraph & 0xFFFF);
    put32(out, at + 0x10, static_cast<std::uint32_t>(sample.data.size()));
    // Loop points count in samples, and are written as 0 when the sample doesn't loop.
    put32(out, at + 0x14, sample.loop ? sample.loop_start : 0);
    put32(out, at + 0x18, sample.loop ? sample.loop_end : 0);
    put8(out, at + 0x1C, sample.volume);
    put8(out, at + 0x1E, 0);
    put8(out, at + 0x1F, sample.loop ? 1 : 0);
    put32(out, at + 0x20, sample.c2_speed);
    put_text(out, at + 0x30, sample.name, 28);
    out.replace(at + 0x4C, 4, "SCRS");
  }
  align(out);
  return out;
}

}  // namespace lumo::issue
