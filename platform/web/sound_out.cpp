// The module player's sound through Web Audio: each write becomes an audio
// buffer scheduled right after the one before, and what is queued is read
// off the audio clock. The page opens the audio context on the reader's
// first key (browsers allow sound only after a gesture); before that, and
// where there is no Web Audio, open() fails and the player keeps time by
// the clock, silent.
#include <emscripten.h>

#include "platform/programs/sound_out.h"

EM_JS(int, lumo_audio_open, (int sample_rate), { return Module.lumo.audioOpen(sample_rate) ? 1 : 0; });

EM_JS(void, lumo_audio_queue, (const std::int16_t* samples, int frames),
      { Module.lumo.audioQueue(HEAP16.subarray(samples >> 1, (samples >> 1) + frames * 2), frames); });

EM_JS(int, lumo_audio_queued_frames, (), { return Module.lumo.audioQueuedFrames(); });

EM_JS(void, lumo_audio_stop, (), { Module.lumo.audioStop(); });

namespace lumo {

namespace {
// Any non-null value: the audio context lives on the page.
int page_audio = 0;
constexpr int kChannels = 2;
}  // namespace

const char* SoundOut::output_name() { return "Web Audio"; }

SoundOut::~SoundOut() {
  if (pcm_ != nullptr) lumo_audio_stop();
}

bool SoundOut::open(const std::string&, int sample_rate, int) {
  if (lumo_audio_open(sample_rate) == 0) return false;
  pcm_ = &page_audio;
  return true;
}

int SoundOut::write(std::span<const std::int16_t> interleaved) {
  if (pcm_ == nullptr || interleaved.size() < kChannels) return 0;
  const int frames = static_cast<int>(interleaved.size() / kChannels);
  lumo_audio_queue(interleaved.data(), frames);
  return frames;
}

int SoundOut::queued_frames() { return pcm_ == nullptr ? 0 : lumo_audio_queued_frames(); }

void SoundOut::stop() {
  if (pcm_ != nullptr) lumo_audio_stop();
}

void SoundOut::recover(int) {}

}  // namespace lumo
