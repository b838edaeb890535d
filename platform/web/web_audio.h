#pragma once
// The page's sound: Web Audio, opened by the page on the reader's first key.
#include <memory>

#include "platform/sound_out.h"

namespace lumo {

// The page's audio for the request, or the silent sound where there is none yet.
std::unique_ptr<SoundOut> open_web_audio(const SoundRequest& request);

}  // namespace lumo
