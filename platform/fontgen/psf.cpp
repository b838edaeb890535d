/*
 * Turns a console font file into bitmaps and a map from character to glyph number. read_psf loads
 * the whole file, tells the two formats apart by their first bytes, and has cut_glyphs copy the
 * bitmaps before a table reader fills the map. That order matters, because the table readers take
 * their glyph count from the bitmaps already stored. glyph_8x16 then only looks up the finished
 * result.
 */
#include "platform/fontgen/psf.h"

#include <zlib.h>

#include <cstring>
#include <string_view>

#include "platform/utf8.h"

namespace lumo::fontgen {
namespace {

std::optional<std::vector<std::uint8_t>> read_gzip_or_plain(const std::filesystem::path& file) {
  gzFile in = gzopen(file.c_str(), "rb");  // also reads files that are not compressed
  if (in == nullptr) return std::nullopt;
  std::vector<std::uint8_t> data;
  std::uint8_t buffer[65536];
  int got = 0;
  while ((got = gzread(in, buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + got);
  // A read error part way gives nullopt, dropping the bytes already collected.
  const bool failed = got < 0;
  gzclose(in);
  if (failed) return std::nullopt;
  return data;
}

// The caller must have at least four bytes from at. The top byte is widened before the shift,
// since 24 places could push it into an int's sign bit.
std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

// Only single characters map to a glyph; sequences (after 0xFE / 0xFFFE)
// are combining forms we never need.
void read_psf2_table(const std::vector<std::uint8_t>& d, std::size_t at, PsfFont& font) {
  const std::string_view table(reinterpret_cast<const char*>(d.data()), d.size());
  for (int glyph = 0; glyph < static_cast<int>(font.glyphs.size()) && at < d.size(); ++glyph) {
    // Reset for each glyph: 0xFF ends one glyph's list, and a sequence runs until then.
    bool in_sequence = false;
    while (at < d.size() && d[at] != 0xFF) {
      if (d[at] == 0xFE) { in_sequence = true; ++at; continue; }
      const Utf8Char ch = decode_utf8(table, at);
      // Stepping one byte past bad UTF-8 keeps the loop moving.
      if (ch.kind != Utf8Char::Kind::character) { ++at; continue; }
      at += ch.length;
      // emplace keeps the first entry, so a character listed under two glyphs stays with the lower
      // number.
      if (!in_sequence) font.glyph_of.emplace(ch.code_point, glyph);
    }
    ++at;
  }
}

void read_psf1_table(const std::vector<std::uint8_t>& d, std::size_t at, PsfFont& font) {
  for (int glyph = 0; glyph < static_cast<int>(font.glyphs.size()) && at + 1 < d.size(); ++glyph) {
    bool in_sequence = false;
    // Both bytes of a 16-bit value must exist, so an odd last byte is ignored. Bytes 41 00 give
    // 0x0041.
    for (; at + 1 < d.size(); at += 2) {
      const char32_t value = d[at] | (d[at + 1] << 8);
      if (value == 0xFFFF) break;
      if (value == 0xFFFE) { in_sequence = true; continue; }
      if (!in_sequence) font.glyph_of.emplace(value, glyph);
    }
    at += 2;
  }
}

bool cut_glyphs(const std::vector<std::uint8_t>& d, std::size_t at, std::size_t count,
                std::size_t bytes_each, PsfFont& font) {
  // Checked before any copy, so the iterators below stay inside the data.
  if (at + count * bytes_each > d.size()) return false;
  for (std::size_t g = 0; g < count; ++g) {
    const auto first = d.begin() + static_cast<std::ptrdiff_t>(at + g * bytes_each);
    font.glyphs.emplace_back(first, first + static_cast<std::ptrdiff_t>(bytes_each));
  }
  return true;
}

}  // namespace

std::optional<PsfFont> read_psf(const std::filesystem::path& file, std::string& error) {
  const auto data = read_gzip_or_plain(file);
  if (!data) {
    error = "cannot read " + file.string();
    return std::nullopt;
  }
  const std::vector<std::uint8_t>& d = *data;
  PsfFont font;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    const std::uint8_t mode = d[2];
    const std::size_t count = (mode & 0x01) ? 512 : 256;
    font.width_px = 8;
    font.height_px = d[3];
    font.bytes_per_row = 1;
    if (!(mode & 0x02)) { error = file.string() + " has no Unicode table"; return std::nullopt; }
    if (!cut_glyphs(d, 4, count, d[3], font)) { error = file.string() + " is cut short"; return std::nullopt; }
    // With mode 0x03 and height 16, 512 glyphs take 8192 bytes, and the table starts at 4 + 8192 =
    // 8196.
    read_psf1_table(d, 4 + count * d[3], font);
  } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
    const std::uint32_t header_bytes = le32(d, 8), flags = le32(d, 12), count = le32(d, 16);
    const std::uint32_t bytes_each = le32(d, 20), height = le32(d, 24), width = le32(d, 28);
    // Every field is checked before it is counted with: a glyph is
    // height rows of whole bytes, and nothing here is wider than 256.
    if (width < 1 || width > 256 || height < 1 || height > 256 ||
        bytes_each != height * ((width + 7) / 8)) {
      error = file.string() + " has a glyph size that does not add up";
      return std::nullopt;
    }
    font.height_px = static_cast<int>(height);
    font.width_px = static_cast<int>(width);
    // Rounds up to whole bytes: a width of 12 takes 2 bytes, so 24 rows must have declared 48 per
    // glyph.
    font.bytes_per_row = static_cast<int>((width + 7) / 8);
    if (!(flags & 0x01)) { error = file.string() + " has no Unicode table"; return std::nullopt; }
    if (count > 65536 || bytes_each > 4096 ||
        !cut_glyphs(d, header_bytes, count, bytes_each, font)) {
      error = file.string() + " is cut short";
      return std::nullopt;
    }
    read_psf2_table(d, header_bytes + std::size_t{count} * bytes_each, font);
  } else {
    error = file.string() + " is not a PSF font";
    return std::nullopt;
  }
  return font;
}

std::optional<std::vector<std::uint8_t>> glyph_8x16(const PsfFont& font, char32_t ch) {
  if (font.width_px != 8 || font.height_px != 16) return std::nullopt;
  const auto found = font.glyph_of.find(ch);
  if (found == font.glyph_of.end()) return std::nullopt;
  // The index is in range because the table readers number only glyphs already stored.
  return font.glyphs[static_cast<std::size_t>(found->second)];
}

}  // namespace lumo::fontgen
