// Build tool: writes the ROM font as C++ source.
//   rom_font_gen OUTPUT.cpp FONT.psf[.gz] [MORE.psf[.gz] ...]
// Each byte's glyph comes from the first font that has its character.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/fontgen/psf.h"
#include "platform/fontgen/rom_glyphs.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: rom_font_gen OUTPUT.cpp FONT.psf.gz [MORE.psf.gz ...]\n";
    return 2;
  }
  std::vector<lumo::fontgen::PsfFont> fonts;
  std::string sources;
  for (int i = 2; i < argc; ++i) {
    std::string error;
    auto font = lumo::fontgen::read_psf(argv[i], error);
    if (!font) {
      std::cerr << "rom_font_gen: " << error << '\n';
      return 1;
    }
    fonts.push_back(std::move(*font));
    sources += (i > 2 ? ", " : "") + std::filesystem::path(argv[i]).filename().string();
  }
  const lumo::fontgen::RomFontResult rom = lumo::fontgen::assemble_rom_font(fonts);
  if (!rom.missing_bytes.empty()) {
    std::cerr << "rom_font_gen: the fonts lack glyphs for bytes";
    for (int byte : rom.missing_bytes) std::cerr << ' ' << byte;
    std::cerr << '\n';
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << "// Generated at build time from " << sources << "; do not edit.\n"
      << "#include \"platform/rom_font.h\"\n\nnamespace lumo {\n\n"
      << "const std::array<std::uint8_t, 4096>& rom_font() {\n"
      << "  static constexpr std::array<std::uint8_t, 4096> kGlyphs = {\n";
  for (int byte = 0; byte < 256; ++byte) {
    out << "      ";
    for (int row = 0; row < 16; ++row) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X,", rom.glyphs[static_cast<std::size_t>(byte * 16 + row)]);
      out << hex;
    }
    out << "  // " << byte << '\n';
  }
  out << "  };\n  return kGlyphs;\n}\n\n}  // namespace lumo\n";
  out.close();
  if (!out) {
    std::cerr << "rom_font_gen: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
