#pragma once
// The window's key events as the host's keys (platform/pc_keys.h). A
// character key without Ctrl or Alt gives nothing here: its character comes
// as text input, in the reader's layout.
#include <SDL.h>

#include <optional>

#include "platform/pc_keys.h"

namespace lumo {

std::optional<HostKey> host_key_from_sdl(SDL_Keycode sym, Uint16 mod);

}  // namespace lumo
