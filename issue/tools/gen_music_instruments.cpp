// The synthesised instruments: 8-bit samples at 8363 Hz, 32 samples a
// cycle for the tuned ones so that C-4 sounds as middle C.
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "issue/tools/music.h"

namespace lumo::issue {
namespace {

constexpr double kPi = 3.14159265358979323846;
// 8363 / 32 gives about 261.3 Hz, close to middle C at 261.6 Hz.
constexpr int kCycle = 32;
constexpr double kRate = 8363.0;

// A small fixed noise source: the same drums every build.
class Noise {
 public:
  // Uses bits 8 to 23 of the state, scaled to run from -1.0 to just under 1.0. Each wave function
  // makes its own Noise, so changing one drum leaves the other's noise alone.
  double next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>((state_ >> 8) & 0xFFFF) / 32768.0 - 1.0;
  }

 private:
  std::uint32_t state_ = 0x1996u;
};

// Clips first, because a value outside -1..1 would wrap in eight bits. The result stays within
// -127..127.
std::int8_t to_byte(double v) {
  const double clipped = std::fmax(-1.0, std::fmin(1.0, v));
  return static_cast<std::int8_t>(std::lround(clipped * 127.0));
}

S3mSample make(std::string name, const std::vector<double>& wave, std::uint8_t volume) {
  S3mSample sample;
  sample.name = std::move(name);
  sample.volume = volume;
  for (const double v : wave) sample.data.push_back(to_byte(v));
  return sample;
}

// Loops the entire wave, with loop_end one past the last sample. The wave should hold whole
// cycles, or the jump back to the start clicks.
S3mSample looped(std::string name, const std::vector<double>& wave, std::uint8_t volume) {
  S3mSample sample = make(std::move(name), wave, volume);
  sample.loop = true;
  sample.loop_start = 0;
  sample.loop_end = static_cast<std::uint32_t>(sample.data.size());
  return sample;
}

// Phase counts cycles, not radians. The ramp passes zero at phase 0, reaches 0.5 at 0.25 and drops
// to -1 at 0.5.
double saw(double phase) { return 2.0 * (phase - std::floor(phase + 0.5)); }
double square(double phase, double duty) { return phase - std::floor(phase) < duty ? 0.8 : -0.8; }

std::vector<double> bass_wave() {
  std::vector<double> wave(6000);
  for (std::size_t i = 0; i < wave.size(); ++i) {
    const double phase = static_cast<double>(i) / kCycle;
    // Falls to about 0.09 by the last sample, as exp(-6000 / 2500).
    const double envelope = std::exp(-static_cast<double>(i) / 2500.0);
    wave[i] = envelope * (0.6 * saw(phase) + 0.4 * std::sin(2.0 * kPi * phase));
  }
  return wave;
}

std::vector<double> kick_wave() {
  std::vector<double> wave(2600);
  double phase = 0.0;
  for (std::size_t i = 0; i < wave.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double frequency = 45.0 + 130.0 * std::exp(-t * 30.0);
    // The pitch slides from 175 Hz towards 45 Hz, so phase is summed step by step; multiplying the
    // current frequency by t would bend the sweep.
    phase += frequency / kRate;
    // The 1.1 pushes the first peaks past full scale, and to_byte flattens them.
    wave[i] = std::exp(-t * 9.0) * std::sin(2.0 * kPi * phase) * 1.1;
  }
  return wave;
}

std::vector<double> snare_wave() {
  Noise noise;
  std::vector<double> wave(3200);
  for (std::size_t i = 0; i < wave.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The tone dies about twice as fast as the noise, which is left to form the tail.
    const double tone = std::sin(2.0 * kPi * 190.0 * t) * std::exp(-t * 30.0);
    wave[i] = 0.75 * noise.next() * std::exp(-t * 14.0) + 0.5 * tone;
  }
  return wave;
}

std::vector<double> hat_wave() {
  Noise noise;
  std::vector<double> wave(900);
  double last = 0.0;
  for (std::size_t i = 0; i < wave.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double n = noise.next();
    wave[i] = (n - last) * 0.5 * std::exp(-t * 45.0);  // the difference keeps the hiss, drops the rumble
    last = n;
  }
  return wave;
}

std::vector<double> pad_wave() {
  // Eight full cycles, 256 samples. Each partial is a whole multiple of the base pitch, so the
  // loop joins smoothly.
  std::vector<double> wave(kCycle * 8);
  for (std::size_t i = 0; i < wave.size(); ++i) {
    const double phase = static_cast<double>(i) / kCycle;
    wave[i] = 0.55 * std::sin(2.0 * kPi * phase) + 0.25 * std::sin(4.0 * kPi * phase) +
              0.15 * saw(phase) + 0.08 * std::sin(6.0 * kPi * phase);
  }
  return wave;
}

std::vector<double> lead_wave() {
  std::vector<double> wave(kCycle * 4);
  for (std::size_t i = 0; i < wave.size(); ++i) {
    const double phase = static_cast<double>(i) / kCycle;
    // A duty of 0.25 holds the pulse high for 8 of the 32 samples in a cycle.
    wave[i] = 0.7 * square(phase, 0.25) + 0.2 * std::sin(2.0 * kPi * phase);
  }
  return wave;
}

std::vector<double> pluck_wave() {
  std::vector<double> wave(2400);
  for (std::size_t i = 0; i < wave.size(); ++i) {
    const double phase = static_cast<double>(i) / kCycle;
    wave[i] = std::exp(-static_cast<double>(i) / 700.0) * square(phase, 0.5);
  }
  return wave;
}

}  // namespace

// Only the pad and lead loop and can be held; the others fade out by themselves. base_song uses
// this list as song.samples, so the order matters there.
std::vector<S3mSample> instruments() {
  return {
      make("bass: saw and sine", bass_wave(), 64),
      make("kick: falling sine", kick_wave(), 64),
      make("snare: noise and tone", snare_wave(), 56),
      make("hihat: bright noise", hat_wave(), 48),
      looped("pad: soft organ", pad_wave(), 40),
      looped("lead: pulse 25%", lead_wave(), 44),
      make("pluck: chip square", pluck_wave(), 48),
  };
}

// Replaces note, instrument and volume but leaves command and info alone, so a speed command
// already in the cell survives.
void put_note(S3mPattern& pattern, int row, int channel, int key, std::uint8_t instrument, std::uint8_t volume) {
  S3mCell& cell = pattern.at(row, channel);
  cell.note = s3m_note_from_key(key);
  cell.instrument = instrument;
  cell.volume = volume;
}

// Each token between spaces takes one row: a note such as F#5, "^" for note off, or "." to leave
// the cell as it was.
void melody_bar(S3mPattern& pattern, int first_row, int channel, std::string_view bar, std::uint8_t instrument,
                std::uint8_t volume) {
  // Semitones above C, indexed by letter from A. Octaves turn over at C, so A4 lies above C4.
  static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  int row = first_row;
  std::size_t i = 0;
  while (i < bar.size()) {
    while (i < bar.size() && bar[i] == ' ') ++i;
    if (i >= bar.size()) break;
    std::size_t end = bar.find(' ', i);
    if (end == std::string_view::npos) end = bar.size();
    const std::string_view token = bar.substr(i, end - i);
    i = end;
    // Only the end of the pattern is checked: a bar of more than 16 tokens runs on into the next
    // bar's rows.
    if (row >= kS3mRows) throw std::invalid_argument("melody runs past the pattern");
    if (token == "^") {
      pattern.at(row, channel).note = kNoteOff;
    } else if (token != ".") {
      if (token[0] < 'A' || token[0] > 'G') throw std::invalid_argument("bad note " + std::string(token));
      int semitone = kSemitone[token[0] - 'A'];
      std::size_t at = 1;
      if (at < token.size() && token[at] == '#') {
        ++semitone;
        ++at;
      }
      const int octave = token[at] - '0';
      // F#5 gives semitone 5 + 1 = 6 and key (5 + 1) * 12 + 6 = 78; C4 gives 60, the key drum_bar
      // plays.
      put_note(pattern, row, channel, (octave + 1) * 12 + semitone, instrument, volume);
    }
    ++row;
  }
}

}  // namespace lumo::issue
