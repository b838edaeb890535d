// The PSF console font reader (the ROM font and the fonts are made
// from these) over any file, gzip-compressed or plain.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/fontgen/psf.h"
#include "tests/fuzz/scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path file = lumo::fuzz::scratch().root() / "font.psf";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                               static_cast<std::streamsize>(size));
  std::string error;
  const auto font = lumo::fontgen::read_psf(file, error);
  if (!font) return 0;
  // Every glyph the Unicode table names is one the font has.
  for (const auto& [ch, glyph] : font->glyph_of) {
    if (glyph < 0 || static_cast<std::size_t>(glyph) >= font->glyphs.size()) std::abort();
  }
  // An 8x16 glyph is 16 row bytes, whatever the header claims.
  for (const auto& [ch, glyph] : font->glyph_of) {
    const auto rows = lumo::fontgen::glyph_8x16(*font, ch);
    if (rows && rows->size() != 16) std::abort();
  }
  return 0;
}
