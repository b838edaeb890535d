// dos4gw.exe: the run-time the music player was shipped with. On this
// machine it has nothing to do but say so.
#include "platform/dos/outputs.h"
#include "platform/programs/program.h"

namespace lumo {

void run_dos4gw(ProgramCall& call) {
  say(call.out, "DOS4GW protected mode run-time: nothing to run by itself");
}

}  // namespace lumo
