#pragma once
// Sound through ALSA, for the hosts on this machine (the terminal, the
// window): written without blocking between the player's waits. ALSA's own
// complaints are silenced: they would land on the reader's screen.
#include <memory>

#include "platform/sound_out.h"

namespace lumo {

// The device opened for the request, or the silent sound where it cannot be.
std::unique_ptr<SoundOut> open_alsa_sound(const SoundRequest& request);

}  // namespace lumo
