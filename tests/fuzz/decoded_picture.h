#pragma once
// What the picture targets check of a decoder's result: a picture without a
// problem is a whole picture, and it can be drawn in half blocks.
#include <cstddef>
#include <cstdlib>

#include "platform/display.h"
#include "platform/programs/halfblock.h"
#include "platform/programs/media_programs.h"

inline int check_decoded_picture(const lumo::PictureResult& decoded) {
  if (!decoded.problem.empty()) return 0;
  const lumo::Picture& picture = decoded.picture;
  if (picture.width < 1 || picture.height < 1 ||
      picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
    std::abort();
  }
  lumo::Display display;
  lumo::draw_half_blocks(display, picture);
  return 0;
}
