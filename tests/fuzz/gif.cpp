// pv.exe's GIF decoding over any file, and the picture fitted into mode 13h.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/display.h"
#include "platform/programs/media_programs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const lumo::GifResult decoded = lumo::decode_gif(std::span(data, size));
  // A refused file is a normal outcome; only pictures reported without a problem are held to the
  // checks below.
  if (!decoded.problem.empty()) return 0;
  const lumo::IndexedPicture& picture = decoded.picture;
  // Sizes below 1 are ruled out first, so no negative width reaches the cast, which makes the
  // product size_t.
  if (picture.width < 1 || picture.height < 1 ||
      picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
    std::abort();
  }
  const std::size_t screen = static_cast<std::size_t>(lumo::Display::kGraphicsWidth) * lumo::Display::kGraphicsHeight;
  if (lumo::fit_to_mode13h(picture).size() != screen) std::abort();
  return 0;
}
