// pv.exe's GIF decoding over any file, and the picture drawn in half blocks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/display.h"
#include "platform/programs/halfblock.h"
#include "platform/programs/media_programs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const lumo::PictureResult decoded = lumo::decode_gif(std::span(data, size));
  if (!decoded.problem.empty()) return 0;
  const lumo::Picture& picture = decoded.picture;
  if (picture.width < 1 || picture.height < 1 ||
      picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
    std::abort();  // a picture without a problem is a whole picture
  }
  lumo::Display display;
  lumo::draw_half_blocks(display, picture);
  return 0;
}
