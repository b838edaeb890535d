/*
 * Builds the escape sequences that show, animate and delete pictures through the kitty graphics
 * protocol. A picture becomes a PNG, then base64, then a run of chunked sequences; nothing is
 * written here, each function returns its bytes for the caller to send. No state is kept between
 * calls, so the caller chooses the ids and the order: show an image, add its frames, then start
 * the loop.
 */
#include "platform/terminal/kitty_graphics.h"

#include <algorithm>
#include <array>

#include "platform/terminal/indexed_png.h"

namespace lumo {
namespace {

// Base64 bytes per escape sequence: the protocol's largest chunk.
constexpr std::size_t kChunkBytes = 4096;

void append_number(std::string& out, std::uint64_t value) { out += std::to_string(value); }

// The payload in chunks, the first with the command's keys.
std::string chunked(std::string_view keys, std::string_view payload) {
  std::string out;
  out.reserve(payload.size() + payload.size() / kChunkBytes * 16 + keys.size() + 16);
  // The test for at == 0 lets an empty payload still yield one closing sequence. 10000 bytes give
  // chunks of 4096, 4096 and 1808, marked m=1, m=1 and m=0. Since 4096 is a multiple of 4, no
  // base64 group is split.
  for (std::size_t at = 0; at < payload.size() || at == 0; at += kChunkBytes) {
    const std::size_t length = std::min(kChunkBytes, payload.size() - at);
    const bool more = at + length < payload.size();
    out += "\x1b_G";
    if (at == 0) {
      out += keys;
      out += ',';
    }
    out += more ? "m=1;" : "m=0;";
    out.append(payload.substr(at, length));
    out += "\x1b\\";
  }
  return out;
}

}  // namespace

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out(bytes.size() / 3 * 4, '\0');
  // Room for the padded tail is taken before data() is read, as growing the string later could
  // move the buffer under the pointer.
  out.reserve(out.size() + 4);
  char* to = out.data();
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The uint8_t casts keep bytes from 80h up from sign-extending into the other digits.
    const std::uint32_t v = static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])) << 16 |
                            static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8 |
                            static_cast<std::uint8_t>(bytes[i + 2]);
    *to++ = kDigits[v >> 18];
    *to++ = kDigits[(v >> 12) & 63];
    *to++ = kDigits[(v >> 6) & 63];
    *to++ = kDigits[v & 63];
  }
  // One left-over byte gives two digits and "==", two give three digits and "=": a lone FFh
  // becomes "/w==".
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    std::uint32_t v = static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])) << 16;
    if (rest == 2) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8;
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += rest == 2 ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string kitty_payload(const IndexedImage& image) { return base64(indexed_png(image)); }

std::string kitty_show(const IndexedImage& image, std::uint32_t id) {
  return kitty_show(kitty_payload(image), image.width, image.height, id);
}

std::string kitty_show(std::string_view payload, int width, int height, std::uint32_t id, int layer) {
  // An empty picture yields an empty string, so nothing reaches the terminal.
  if (width <= 0 || height <= 0) return {};
  std::string keys = "a=T,f=100,q=2,C=1,s=";
  append_number(keys, static_cast<std::uint64_t>(width));
  keys += ",v=";
  append_number(keys, static_cast<std::uint64_t>(height));
  keys += ",i=";
  append_number(keys, id);
  // Layer 0 is the protocol's default and needs no key.
  if (layer != 0) {
    keys += ",z=";
    append_number(keys, static_cast<std::uint64_t>(layer));
  }
  return chunked(keys, payload);
}

std::string kitty_frame(std::string_view payload, std::uint32_t id, int gap_ms) {
  std::string keys = "a=f,f=100,q=2,i=";
  append_number(keys, id);
  // With a=f, z is the frame's gap in milliseconds, not a layer as in kitty_show.
  keys += ",z=";
  append_number(keys, static_cast<std::uint64_t>(gap_ms));
  return chunked(keys, payload);
}

// One transparent pixel blended over the copy: the frame is the copy.
std::string kitty_frame_copy(std::uint32_t id, int frame, int gap_ms) {
  std::string out = "\x1b_Ga=f,f=32,s=1,v=1,q=2,i=";
  append_number(out, id);
  out += ",c=";
  append_number(out, static_cast<std::uint64_t>(frame));
  out += ",z=";
  append_number(out, static_cast<std::uint64_t>(gap_ms));
  out += ";AAAAAA==\x1b\\";
  return out;
}

std::string kitty_loop(std::uint32_t id, int root_gap_ms) {
  std::string out = "\x1b_Ga=a,q=2,i=";
  append_number(out, id);
  out += ",r=1,z=";
  append_number(out, static_cast<std::uint64_t>(root_gap_ms));
  // The second command starts the animation once the root's gap is set: s=3 runs it looping, v=1
  // without end.
  out += "\x1b\\\x1b_Ga=a,q=2,i=";
  append_number(out, id);
  out += ",s=3,v=1\x1b\\";
  return out;
}

std::string kitty_delete(std::uint32_t id) {
  std::string out = "\x1b_Ga=d,d=I,q=2,i=";
  append_number(out, id);
  out += "\x1b\\";
  return out;
}

std::string kitty_delete_all() { return "\x1b_Ga=d,d=A,q=2\x1b\\"; }

}  // namespace lumo
