#pragma once
// The kitty graphics protocol's commands for the VGA picture: an image sent
// as an indexed PNG (indexed_png.h) in base64 chunks and shown at the
// cursor, and the deletes. Every command asks for no reply (q=2), so nothing comes back
// into the key input.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/terminal/pixel_image.h"

namespace lumo {

// Transmits image as image id and places it with its top-left at the
// cursor, the cursor left where it is (C=1). Placed later, a higher id
// lies over a lower one.
std::string kitty_show(const IndexedImage& image, std::uint32_t id);
// The same in two steps, so that a payload can be sent again under a new
// id: the image as kitty's payload (base64 of a PNG), and the commands that
// transmit and place it.
std::string kitty_payload(const IndexedImage& image);
std::string kitty_show(std::string_view payload, int width, int height, std::uint32_t id);
// Deletes image id, its placement and its data.
std::string kitty_delete(std::uint32_t id);
// Deletes every image this program placed, with their data (d=A deletes
// all visible placements).
std::string kitty_delete_all();

// The question that tells a terminal speaking the protocol (it answers
// "OK" for id 31) from one that ignores it: a 1x1 RGB image to check, not keep.
inline constexpr std::string_view kKittyGraphicsQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";

// Standard base64 with padding.
std::string base64(std::string_view bytes);

}  // namespace lumo
