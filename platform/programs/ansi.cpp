// ansi.com: loads (/q, quietly) or unloads (/U) the resident ANSI driver.
#include "platform/dos/names.h"
#include "platform/dos/outputs.h"
#include "platform/machine.h"
#include "platform/programs/program.h"

namespace lumo {

void run_ansi(ProgramCall& call) {
  bool quiet = false;
  for (const std::string& arg : call.args) {
    if (dos_names::iequals(arg, "/U")) {
      call.machine.console.unload_driver();
      return;
    }
    if (dos_names::iequals(arg, "/Q")) quiet = true;
  }
  call.machine.console.load_driver();
  if (!quiet) say(call.out, "ANSI console driver loaded (ansi.com /U unloads it)");
}

}  // namespace lumo
