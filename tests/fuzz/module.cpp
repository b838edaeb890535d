// cp.EXE's module loading over any file: load, the first ticks of the song
// and the pattern notes its screen shows.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/programs/module_player.h"

namespace {

constexpr int kTicks = 64;  // a few rows' worth: enough to reach every effect of a row

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumo::ModulePlayer player;
  if (!player.load(std::span(data, size)).empty()) return 0;
  for (int tick = 0; tick < kTicks && player.play_tick(); ++tick) {
    const lumo::PlayerState& state = player.state();
    for (int channel = -1; channel <= state.channels; ++channel) {
      player.event(state.pattern, state.row, channel);
      player.event(state.pattern + 1, state.rows, channel);
    }
  }
  return 0;
}
