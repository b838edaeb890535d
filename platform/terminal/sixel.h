#pragma once
// Sixel for an indexed picture (16 text colours, or mode 13h's 256): the
// colours are the picture's own palette, so no quantisation. Each band of
// six rows is one run over the whole band in the colour whose line would
// be the longest, then one run-length coded line per other colour in it,
// painted over. The image is drawn at the terminal's cursor.
#include <string>

#include "platform/terminal/pixel_image.h"

namespace lumo {

// The whole DCS ... ST string for image: its raster size, the palette
// registers of the colours it uses (register n is palette colour n) and the
// bands. Every pixel is painted, so nothing of what was there shows through.
// blank_bands: that many empty bands of six rows come first, nothing painted
// in them, and the raster attributes give no size (a declared size would
// count as painted rows): the image shows that far below the cursor's row.
std::string encode_sixel(const IndexedImage& image, int blank_bands = 0);

}  // namespace lumo
