// The item reader over any file: list and article files as the viewer reads
// them item by item and prints each one on the text screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/headless_host.h"
#include "platform/machine.h"
#include "services/item_reader.h"
#include "services/runtime.h"
#include "tests/fuzz/scratch.h"

namespace {

// Spaces up to the end of the bytes or the end-of-file byte.
bool only_spaces_left(std::string_view bytes, std::size_t next) {
  while (!lumo::at_end_of_items(bytes, next)) {
    if (bytes[next] != ' ') return false;
    ++next;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  lumo::HeadlessHost host;
  lumo::Machine machine(host, lumo::fuzz::scratch().root());
  lumo::Runtime rt(machine);
  std::size_t next = 0;
  while (true) {
    const std::size_t before = next;
    lumo::ItemShape shape;
    const auto item = lumo::read_next_item(bytes, next, &shape);
    if (!item) {
      if (next != before || !only_spaces_left(bytes, next)) std::abort();
      break;
    }
    // Every item moves on, and never past the end.
    if (next <= before || next > size || shape.start < before || shape.start >= next) std::abort();
    rt.print_line(*item);
  }
  return 0;
}
