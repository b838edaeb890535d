// The module player's sound through Web Audio: each write becomes an audio
// buffer scheduled right after the one before, and what is queued is read
// off the audio clock. The page opens the audio context on the reader's
// first key (browsers allow sound only after a gesture); before that, and
// where there is no Web Audio, the sound is the silent one and the player
// keeps time by the clock.
#include "platform/web/web_audio.h"

#include <emscripten.h>

EM_JS(int, lumo_audio_open, (int sample_rate), { return Module.lumo.audioOpen(sample_rate) ? 1 : 0; });

EM_JS(void, lumo_audio_queue, (const std::int16_t* samples, int frames),
      { Module.lumo.audioQueue(HEAP16.subarray(samples >> 1, (samples >> 1) + frames * 2), frames); });

EM_JS(int, lumo_audio_queued_frames, (), { return Module.lumo.audioQueuedFrames(); });

EM_JS(void, lumo_audio_stop, (), { Module.lumo.audioStop(); });

namespace lumo {

namespace {

constexpr int kChannels = 2;

// The audio context lives on the page: this is its handle for one tune.
class WebAudio final : public SoundOut {
 public:
  WebAudio() = default;
  ~WebAudio() override { lumo_audio_stop(); }
  WebAudio(const WebAudio&) = delete;
  WebAudio& operator=(const WebAudio&) = delete;

  bool audible() const override { return true; }
  const char* name() const override { return "Web Audio"; }

  int write(std::span<const std::int16_t> interleaved) override {
    if (interleaved.size() < kChannels) return 0;
    const int frames = static_cast<int>(interleaved.size() / kChannels);
    lumo_audio_queue(interleaved.data(), frames);
    return frames;
  }

  int queued_frames() override { return lumo_audio_queued_frames(); }
  void stop() override { lumo_audio_stop(); }
};

}  // namespace

std::unique_ptr<SoundOut> open_web_audio(const SoundRequest& request) {
  if (lumo_audio_open(request.sample_rate) == 0) return silent_sound();
  return std::make_unique<WebAudio>();
}

}  // namespace lumo
