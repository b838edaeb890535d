// Build tool: writes the eight screen fonts, CODE.fnt, 4096 bytes
// each (glyph of byte b at offset b*16, 16 rows, bit 7 leftmost).
//   make_fonts OUTPUT_DIR CONSOLEFONTS_DIR MEDIEVAL.glyphs
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "issue/fonts/glyph_file.h"
#include "issue/fonts/styles.h"
#include "platform/fontgen/psf.h"
#include "platform/fontgen/rom_glyphs.h"

namespace {

// A console-setup design in code page 437 order: its FullGreek set has the
// true box lines and symbols, its Uni2 set the remaining Latin letters.
bool assemble(const std::filesystem::path& dir, const std::string& design, lumo::fontgen::FontBytes& out) {
  std::vector<lumo::fontgen::PsfFont> fonts;
  for (const std::string set : {"FullGreek-", "Uni2-"}) {
    std::string error;
    auto font = lumo::fontgen::read_psf(dir / (set + design + ".psf.gz"), error);
    if (!font) {
      std::cerr << "make_fonts: " << error << '\n';
      return false;
    }
    fonts.push_back(std::move(*font));
  }
  const lumo::fontgen::RomFontResult result = lumo::fontgen::assemble_rom_font(fonts);
  if (!result.missing_bytes.empty()) {
    std::cerr << "make_fonts: " << design << " lacks " << result.missing_bytes.size() << " glyphs\n";
    return false;
  }
  out = result.glyphs;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_fonts OUTPUT_DIR CONSOLEFONTS_DIR MEDIEVAL.glyphs\n";
    return 2;
  }
  const std::filesystem::path out_dir = argv[1], font_dir = argv[2];
  lumo::fonts::BaseFonts bases;
  if (!assemble(font_dir, "VGA16", bases.vga) || !assemble(font_dir, "Fixed16", bases.fixed) ||
      !assemble(font_dir, "Terminus16", bases.terminus) || !assemble(font_dir, "TerminusBold16", bases.terminus_bold))
    return 1;
  std::string error;
  auto medieval = lumo::fonts::read_glyph_file(argv[3], error);
  if (!medieval) {
    std::cerr << "make_fonts: " << error << '\n';
    return 1;
  }
  bases.medieval = std::move(*medieval);
  std::filesystem::create_directories(out_dir);
  for (const lumo::fonts::FontStyle& style : lumo::fonts::font_styles()) {
    const lumo::fontgen::FontBytes font = lumo::fonts::make_font(style.code, bases, bases.vga);
    const std::filesystem::path file = out_dir / (style.code + ".fnt");
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
    out.close();
    if (!out) {
      std::cerr << "make_fonts: cannot write " << file << '\n';
      return 1;
    }
  }
  return 0;
}
