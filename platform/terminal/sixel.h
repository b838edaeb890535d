#pragma once
// Sixel for a 16-colour indexed picture: the colours are the VGA's own, so
// no quantisation; each band of six rows is one run-length coded line per
// colour it holds. The image is drawn at the terminal's cursor.
#include <string>

#include "platform/terminal/pixel_image.h"

namespace lumo {

// The whole DCS ... ST string for image: its raster size, the palette
// registers of the colours it uses (register n is VGA colour n) and the
// bands. Every pixel of image is painted, so nothing of what was there
// shows through. left and top: transparent pixels before it (an image
// drawn at the screen's top-left with DECSDM that shows only image).
std::string encode_sixel(const IndexedImage& image, int left = 0, int top = 0);

}  // namespace lumo
