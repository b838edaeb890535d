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
// transmit and place it; a placement of a higher layer lies over every
// one of a lower layer.
std::string kitty_payload(const IndexedImage& image);
std::string kitty_show(std::string_view payload, int width, int height, std::uint32_t id, int layer = 0);

// An animation: frames added to image id after its first (the root,
// frame 1), each shown for gap_ms before the next; a frame is a new look
// (a payload) or a copy of an earlier frame (1-based). Then the root's own
// gap and the loop started, forever: kitty runs it, the program sleeps.
std::string kitty_frame(std::string_view payload, std::uint32_t id, int gap_ms);
std::string kitty_frame_copy(std::uint32_t id, int frame, int gap_ms);
std::string kitty_loop(std::uint32_t id, int root_gap_ms);
// Deletes image id, its placement and its data.
std::string kitty_delete(std::uint32_t id);
// Deletes every image this program placed, with their data (d=A deletes
// all visible placements).
std::string kitty_delete_all();

// The question that tells a terminal speaking the protocol (it answers
// "OK" for id 31) from one that ignores it: a 1x1 RGB image to check, not keep.
inline constexpr std::string_view kKittyGraphicsQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
// The question that tells a terminal that runs animations (kitty 0.20 on)
// from one that only shows images: a 1x1 image kept silently as id 32, a
// frame added to it (answered "OK", with the frame's number, for id 32),
// and the image deleted.
inline constexpr std::string_view kKittyAnimationQuery =
    "\x1b_Gi=32,s=1,v=1,a=t,t=d,f=24,q=2;AAAA\x1b\\\x1b_Ga=f,i=32,s=1,v=1,f=24,z=1;AAAA\x1b\\"
    "\x1b_Ga=d,d=I,i=32,q=2\x1b\\";

// Standard base64 with padding.
std::string base64(std::string_view bytes);

}  // namespace lumo
