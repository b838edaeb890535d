#pragma once
// The screen of cp.EXE, drawn from the player's state alone: song, position,
// time, one level meter per channel and the pattern around the current row.
#include <functional>
#include <string>

#include "platform/programs/module_player.h"

namespace lumo {

class Display;

using NoteEventSource = std::function<NoteEvent(int pattern, int row, int channel)>;

struct PlayerView {
  std::string file_name;
  PlayerState state;
  NoteEventSource events;
  std::string sound_output;  // what the sound goes through; empty: playing silently, no device
};

void draw_player_screen(Display& display, const PlayerView& view);

// "C-4", "F#5", "^^^" (key off, cut or fade), "..." (no note).
std::string note_name(std::uint8_t note);
// "D12", "S1x" ... as Scream Tracker writes the effect; "..." for none.
std::string effect_name(std::uint8_t effect, std::uint8_t param);

}  // namespace lumo
