#pragma once
// Sound through ALSA, written without blocking between the player's waits.
// With no device the player keeps time by the clock and stays silent. ALSA's
// own complaints are silenced: they would land on the reader's screen.
#include <cstdint>
#include <span>
#include <string>

namespace lumo {

class SoundOut {
 public:
  SoundOut() = default;
  ~SoundOut();
  SoundOut(const SoundOut&) = delete;
  SoundOut& operator=(const SoundOut&) = delete;

  // Opens the device for interleaved stereo 16-bit samples; false when it
  // cannot be used (then nothing is ever written).
  bool open(const std::string& device, int sample_rate, int latency_us);
  bool is_open() const { return pcm_ != nullptr; }
  // What the sound goes through, as the player's screen names it ("ALSA").
  static const char* output_name();

  // Writes as many of the frames as the device takes now; returns how many.
  int write(std::span<const std::int16_t> interleaved);
  // Frames written but not yet heard.
  int queued_frames();
  // Stops at once, dropping what is queued.
  void stop();

 private:
  void recover(int error);

  void* pcm_ = nullptr;  // snd_pcm_t
};

}  // namespace lumo
