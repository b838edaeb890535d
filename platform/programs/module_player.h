#pragma once
// The music of cp.EXE: a module rendered by libxmp, tick by tick, with the
// state its screen shows (position, time, channel levels, pattern notes).
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lumo {

inline constexpr int kSampleRate = 44100;
inline constexpr int kOutputChannels = 2;  // interleaved stereo, signed 16 bit
inline constexpr int kMaxShownChannels = 32;
inline constexpr int kFullLevel = 64;

struct NoteEvent {
  std::uint8_t note = 0;        // 0 none; 1.. notes (C-0 is 1); 0x81.. key off, cut, fade
  std::uint8_t instrument = 0;  // 0 none
  std::uint8_t volume = 0;      // 0 none, else volume + 1
  std::uint8_t effect = 0;
  std::uint8_t param = 0;
  bool operator==(const NoteEvent&) const = default;
};

struct PlayerState {
  std::string song_name;
  std::string format;
  int order = 0;   // position in the order list, from 0
  int orders = 0;  // length of the order list
  int pattern = 0;
  int row = 0;
  int rows = 0;  // rows of the current pattern
  int speed = 0;
  int tempo = 0;
  int elapsed_ms = 0;
  int total_ms = 0;
  int channels = 0;
  std::array<int, kMaxShownChannels> levels{};  // 0 to kFullLevel
  bool operator==(const PlayerState&) const = default;
};

class ModulePlayer {
 public:
  ModulePlayer();
  ~ModulePlayer();
  ModulePlayer(const ModulePlayer&) = delete;
  ModulePlayer& operator=(const ModulePlayer&) = delete;

  // Loads and starts a module; returns why it cannot, or "" when playing.
  std::string load(std::span<const std::uint8_t> module_bytes, int sample_rate = kSampleRate);

  // Mixes the next tick. False at the song's end (nothing more is mixed:
  // the song is not repeated).
  bool play_tick();
  // The samples of the last tick, interleaved stereo.
  std::span<const std::int16_t> tick_samples() const { return samples_; }
  // The state during the last tick.
  const PlayerState& state() const { return state_; }

  // The event at (pattern, row, channel); empty outside the module.
  NoteEvent event(int pattern, int row, int channel) const;

 private:
  void take_state();

  void* context_ = nullptr;  // xmp_context
  bool loaded_ = false;
  bool ended_ = false;
  std::vector<std::int16_t> samples_;
  PlayerState state_;
  std::array<int, kMaxShownChannels> peaks_{};
};

// Renders up to max_seconds of a module (less when the song ends first) as
// interleaved stereo samples at kSampleRate, without a sound device. An
// empty result and a problem text when the module cannot be played.
struct RenderResult {
  std::vector<std::int16_t> samples;
  int total_ms = 0;  // the song's length as the module says
  std::string problem;
};
RenderResult render_module(std::span<const std::uint8_t> module_bytes, double max_seconds);

}  // namespace lumo
