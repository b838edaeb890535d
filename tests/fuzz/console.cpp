// Console output over any bytes: the BIOS teletype, or the resident ANSI
// driver when the first byte is odd; the writes cut where the second byte
// says, so sequences are split over writes too.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/headless_host.h"
#include "platform/machine.h"
#include "tests/fuzz/scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  lumo::HeadlessHost host;
  lumo::Machine machine(host, lumo::fuzz::scratch().root());
  if (data[0] & 1) machine.console.load_driver();
  const std::size_t cut = 1 + data[1];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  for (std::size_t at = 0; at < bytes.size(); at += cut) {
    machine.console.write(bytes.substr(at, cut));
  }
  return 0;
}
