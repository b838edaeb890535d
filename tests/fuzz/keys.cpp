// The key decoder over any bytes a terminal may send, in any cuts, with the
// lone-Escape timeout in between.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/terminal/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumo::KeyDecoder decoder;
  std::int64_t now_us = 0;
  std::size_t at = 0;
  // Each chunk: one byte that says how long it is and whether the timeout
  // passes before it, then its bytes.
  while (at < size) {
    const std::uint8_t control = data[at++];
    const std::size_t length = std::min<std::size_t>(control & 0x3F, size - at);
    if (control & 0x40) {
      if (const auto deadline = decoder.timeout_deadline_us()) {
        now_us = std::max(now_us, *deadline);
        decoder.expire(now_us);
      }
    }
    now_us += (control & 0x80) ? lumo::KeyDecoder::kEscapeTimeoutUs / 2 : 1000;
    decoder.feed(std::string_view(reinterpret_cast<const char*>(data + at), length), now_us);
    at += length;
  }
  // Whatever is held turns into keys once its time is up, and nothing stays.
  if (const auto deadline = decoder.timeout_deadline_us()) decoder.expire(*deadline);
  if (decoder.holding()) std::abort();
  return 0;
}
