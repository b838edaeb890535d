// The parts of the font tools: the PSF reader, the ROM font assembly, the
// hand-drawn glyph files and the pixel operations of the styles.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "issue/fonts/glyph_file.h"
#include "issue/fonts/glyph_ops.h"
#include "platform/fontgen/psf.h"
#include "platform/fontgen/rom_glyphs.h"
#include "tests/harness/temp_dir.h"

namespace lumo {
namespace {

using fonts::Glyph;

class FontTools : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    std::filesystem::path file = dir_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  // A PSF 2 font of 8x16 glyphs; glyph i is filled with the byte i + 1.
  // table holds each glyph's entry (UTF-8, 0xFE sequences) without 0xFF.
  static std::string psf2(const std::vector<std::string>& table) {
    std::string out;
    auto le32 = [&out](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    out += "\x72\xb5\x4a\x86";
    le32(0);
    le32(32);
    le32(1);  // has a Unicode table
    le32(static_cast<std::uint32_t>(table.size()));
    le32(16);
    le32(16);
    le32(8);
    for (std::size_t g = 0; g < table.size(); ++g) out += std::string(16, static_cast<char>(g + 1));
    for (const std::string& entry : table) out += entry + "\xFF";
    return out;
  }

  test::TempDir temp_;
  const std::filesystem::path& dir_ = temp_.path();
};

TEST_F(FontTools, Psf2UnicodeTableFindsGlyphsAndSkipsSequences) {
  // Glyph 0: 'A' and U+0391; glyph 1: U+2550 only as a sequence with a
  // combining mark; glyph 2: U+2550 plainly.
  const auto file = write("two.psfu", psf2({"A\xCE\x91", "\xFE\xE2\x95\x90\xCC\x81", "\xE2\x95\x90"}));
  std::string error;
  const auto font = fontgen::read_psf(file, error);
  ASSERT_TRUE(font) << error;
  struct Case {
    char32_t ch;
    int fill;  // 0: not in the font
  };
  constexpr Case kCases[] = {{U'A', 1}, {U'\u0391', 1}, {U'\u2550', 3}, {U'\u0301', 0}, {U'B', 0}};
  for (const Case& c : kCases) {
    const auto glyph = fontgen::glyph_8x16(*font, c.ch);
    if (c.fill == 0) {
      EXPECT_FALSE(glyph) << int(c.ch);
    } else {
      ASSERT_TRUE(glyph) << int(c.ch);
      EXPECT_EQ((*glyph)[0], c.fill) << int(c.ch);
    }
  }
}

TEST_F(FontTools, Psf1AndGzipAreRead) {
  std::string psf1 = "\x36\x04\x02\x10";  // 256 glyphs, Unicode table, 16 rows
  for (int g = 0; g < 256; ++g) psf1 += std::string(16, static_cast<char>(g));
  for (int g = 0; g < 256; ++g) {
    const char32_t ch = g == 0x41 ? 0x2592 : 0xE000 + g;  // glyph 0x41 shows ▒
    psf1 += static_cast<char>(ch & 0xFF);
    psf1 += static_cast<char>(ch >> 8);
    psf1 += "\xFF\xFF";
  }
  const std::filesystem::path gz = dir_ / "one.psf.gz";
  gzFile out = gzopen(gz.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(gzwrite(out, psf1.data(), static_cast<unsigned>(psf1.size())), static_cast<int>(psf1.size()));
  gzclose(out);
  std::string error;
  const auto font = fontgen::read_psf(gz, error);
  ASSERT_TRUE(font) << error;
  const auto shade = fontgen::glyph_8x16(*font, 0x2592);
  ASSERT_TRUE(shade);
  EXPECT_EQ((*shade)[5], 0x41);
}

TEST_F(FontTools, UnusableFontsAreRefusedWithAReason) {
  std::string no_table = psf2({"A"});
  no_table[12] = 0;  // flags: no Unicode table
  std::string cut = psf2({"A", "B"});
  cut.resize(40);
  // Header fields at 20 (bytes a glyph), 24 (height) and 28 (width).
  auto with_field = [](std::size_t at, std::uint32_t value) {
    std::string font = psf2({"A"});
    for (int i = 0; i < 4; ++i) font[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return font;
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const Case kCases[] = {{"text.psf", "hello, not a font", "not a PSF font"},
                         {"plain.psf", no_table, "no Unicode table"},
                         {"cut.psf", cut, "cut short"},
                         {"widest.psf", with_field(28, 0x7FFFFFFF), "glyph size"},
                         {"no-width.psf", with_field(28, 0), "glyph size"},
                         {"tall.psf", with_field(24, 0xFFFFFFFF), "glyph size"},
                         // 8x16 glyphs of one byte each: 16 rows would be read from 1
                         {"thin-glyphs.psf", with_field(20, 1), "glyph size"}};
  for (const Case& c : kCases) {
    std::string error;
    EXPECT_FALSE(fontgen::read_psf(write(c.name, c.bytes), error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
  std::string error;
  EXPECT_FALSE(fontgen::read_psf(dir_ / "missing.psf", error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

TEST_F(FontTools, RomAssemblyTakesTheFirstFontThatHasAGlyphAndDrawsTheRest) {
  std::string error;
  const auto first = fontgen::read_psf(write("a.psfu", psf2({"A"})), error);
  const auto second = fontgen::read_psf(write("b.psfu", psf2({"AB"})), error);
  ASSERT_TRUE(first && second) << error;
  const fontgen::RomFontResult rom = fontgen::assemble_rom_font({*first, *second});
  EXPECT_EQ(rom.glyphs['A' * 16], 1);  // from the first font
  EXPECT_EQ(rom.glyphs['B' * 16], 1);  // the second font's only glyph
  EXPECT_EQ(rom.borrowed_bytes, std::vector<int>{'B'});
  // ► is drawn by us; the full block is always computed.
  EXPECT_NE(std::find(rom.drawn_bytes.begin(), rom.drawn_bytes.end(), 0x10), rom.drawn_bytes.end());
  for (int row = 0; row < 16; ++row) EXPECT_EQ(rom.glyphs[0xDB * 16 + row], 0xFF);
  // Letters neither font has are reported, not invented.
  EXPECT_NE(std::find(rom.missing_bytes.begin(), rom.missing_bytes.end(), 'C'), rom.missing_bytes.end());
}

TEST_F(FontTools, GlyphFilesAreReadAndTheirFaultsNamed) {
  const std::string rows_of_i = "...##...\n";
  std::string good = "# a comment\n\n= I\n";
  for (int row = 0; row < 16; ++row) good += row >= 2 && row <= 11 ? rows_of_i : "........\n";
  std::string error;
  const auto glyphs = fonts::read_glyph_file(write("good.glyphs", good), error);
  ASSERT_TRUE(glyphs) << error;
  ASSERT_EQ(glyphs->count('I'), 1u);
  EXPECT_EQ(glyphs->at('I')[2], 0x18);
  EXPECT_EQ(glyphs->at('I')[12], 0x00);

  struct Case {
    const char* name;
    std::string text;
    const char* where;
  };
  const Case kCases[] = {
      {"short_row.glyphs", "= A\n" + std::string("....\n"), ":2: a row has 8 pixels"},
      {"bad_pixel.glyphs", "= A\n" + std::string("...x....\n"), ":2: pixels are"},
      {"cut.glyphs", "= A\n........\n", "glyph cut short"},
      {"header.glyphs", "A\n", ":1: expected"},
      {"twice.glyphs", good + "= I\n", ":20: second glyph for I"},
  };
  for (const Case& c : kCases) {
    std::string what;
    EXPECT_FALSE(fonts::read_glyph_file(write(c.name, c.text), what)) << c.name;
    EXPECT_NE(what.find(c.where), std::string::npos) << c.name << ": " << what;
  }
}

int lit_count(const Glyph& g) {
  int count = 0;
  for (std::uint8_t row : g) count += __builtin_popcount(row);
  return count;
}

Glyph drawn(const std::vector<const char*>& rows) {
  Glyph g{};
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (int x = 0; x < 8; ++x)
      if (rows[y][x] == '#') fonts::set(g, x, static_cast<int>(y));
  return g;
}

TEST(GlyphOps, SerifsStemsSlantAndSmallCapitals) {
  // A stem of rows 2-11 in column 3 gets serifs at both ends.
  std::vector<const char*> stem(16, "........");
  for (int y = 2; y <= 11; ++y) stem[static_cast<std::size_t>(y)] = "...#....";
  const Glyph with_serifs = fonts::add_serifs(drawn(stem), 1, 3);
  EXPECT_EQ(with_serifs[2], 0x38);
  EXPECT_EQ(with_serifs[11], 0x38);
  EXPECT_EQ(with_serifs[6], 0x10);
  // Stems thicken; a one-row bar does not.
  std::vector<const char*> t(16, "........");
  t[2] = "#######.";
  for (int y = 3; y <= 11; ++y) t[static_cast<std::size_t>(y)] = "...#....";
  const Glyph thick = fonts::thicken_stems(drawn(t), 3);
  EXPECT_EQ(thick[2], 0xFE);
  EXPECT_EQ(thick[7], 0x18);
  // A glyph as wide as the cell slants less but keeps every pixel.
  std::vector<const char*> wide(16, "........");
  for (int y = 2; y <= 12; ++y) wide[static_cast<std::size_t>(y)] = "##....##";
  const Glyph slanted = fonts::slant(drawn(wide), 4, 12);
  EXPECT_EQ(lit_count(slanted), lit_count(drawn(wide)));
  // Bars on any row of a capital survive in its small capital.
  std::vector<const char*> e(16, "........");
  for (int y = 2; y <= 11; ++y) e[static_cast<std::size_t>(y)] = "##......";
  e[2] = e[7] = e[11] = "######..";
  const Glyph small = fonts::small_capital(drawn(e));
  int bars = 0;
  for (int y = 0; y < 16; ++y) bars += small[static_cast<std::size_t>(y)] == 0xFC;
  EXPECT_EQ(bars, 3);
  EXPECT_EQ(small[4], 0x00);
  EXPECT_NE(small[5], 0x00);
  EXPECT_NE(small[11], 0x00);
}

}  // namespace
}  // namespace lumo
