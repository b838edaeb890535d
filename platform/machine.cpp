#include "platform/machine.h"

namespace lumo {

// Members are built in the order of their declaration, so console finds display and work ready,
// while command_log and unpack_failure come after dos.
Machine::Machine(Host& host_in, const std::filesystem::path& start_directory)
    : host(host_in), work(host_in), console(display, host_in, work), dos(*this) {
  dos.set_root(start_directory);
  host.attach(display, keyboard);
}

void Machine::wait(std::int64_t deadline_us, WaitReason reason) {
  work.settle();
  host.wait(deadline_us, reason);
}

}  // namespace lumo
