#include "platform/machine.h"

namespace lumo {

Machine::Machine(Host& host_in, std::filesystem::path start_directory)
    : host(host_in), console(display, host_in), dos(*this) {
  dos.set_root(std::move(start_directory));
  host.attach(display, keyboard);
}

}  // namespace lumo
