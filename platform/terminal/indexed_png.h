#pragma once
// An indexed picture as a PNG, written for speed: four bits a pixel for the
// 16 text colours (eight for mode 13h's 256), and a deflate stream of our
// own that knows what a scaled VGA picture repeats (see indexed_png.cpp).
#include <string>

#include "platform/terminal/pixel_image.h"

namespace lumo {

// The whole PNG file: IHDR, PLTE with image.colours entries (16 or 256),
// one IDAT and IEND.
std::string indexed_png(const IndexedImage& image);

}  // namespace lumo
