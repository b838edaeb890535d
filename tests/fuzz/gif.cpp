// pv.exe's GIF decoding over any file, and the picture drawn in half blocks.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tests/fuzz/decoded_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return check_decoded_picture(lumo::decode_gif(std::span(data, size)));
}
