#pragma once
// The module player's way to the speakers, handed out by the host for one
// tune (Host::open_sound): ALSA for the terminal and the window
// (platform/host_shared/alsa_sound.h), Web Audio for the page, and the
// silent one where a host has no sound or its device cannot be opened.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace lumo {

struct SoundRequest {
  std::string device = "default";  // ALSA's name for it
  int sample_rate = 0;             // interleaved stereo 16-bit frames a second
  int latency_us = 0;              // how far ahead of the ear the device may be
};

class SoundOut {
 public:
  virtual ~SoundOut() = default;

  // False for the silent one, and once a device has gone away: the player
  // then keeps time by the host's clock.
  virtual bool audible() const = 0;
  // What the sound goes through, as the player's screen names it ("ALSA";
  // empty for the silent one).
  virtual const char* name() const = 0;
  // Writes as many of the frames as the device takes now, without
  // blocking; returns how many.
  virtual int write(std::span<const std::int16_t> interleaved) = 0;
  // Frames written but not yet heard.
  virtual int queued_frames() = 0;
  // Stops at once, dropping what is queued.
  virtual void stop() = 0;
};

// No device: nothing is ever written.
class SilentSound final : public SoundOut {
 public:
  bool audible() const override { return false; }
  const char* name() const override { return ""; }
  int write(std::span<const std::int16_t>) override { return 0; }
  int queued_frames() override { return 0; }
  void stop() override {}
};

inline std::unique_ptr<SoundOut> silent_sound() { return std::make_unique<SilentSound>(); }

}  // namespace lumo
