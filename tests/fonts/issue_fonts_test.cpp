/*
 * Checks the font files the build leaves in issue-extra, both against the ROM font and against
 * each other. Each test loads what it needs from disk, so the build must have run first. A font is
 * 256 glyphs in byte order, 16 bytes a glyph and one byte a row, 4096 in all. The tests assert
 * that size before they cut glyphs out, because the cutting checks no bounds.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/rom_font.h"
#include "tests/harness/paths.h"

namespace lumo {
namespace {

constexpr const char* kCodes[] = {"ROM", "scr", "ant", "bro", "san", "cou", "med", "ibm"};
constexpr const char kLettersAndDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

using Glyph = std::array<std::uint8_t, 16>;

class IssueFonts : public ::testing::Test {
 protected:
  // A file that cannot be opened gives an empty vector, so it shows up as size 0 in the caller's
  // size assertion.
  static std::vector<std::uint8_t> read(const std::string& code) {
    std::ifstream in(test::build_dir() / "issue-extra" / (code + ".fnt"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The glyph of byte b starts at b * 16: 'A' (65) takes offsets 1040 to 1055.
  static Glyph glyph(const std::vector<std::uint8_t>& font, int byte) {
    Glyph g{};
    for (int row = 0; row < 16; ++row) g[row] = font[byte * 16 + row];
    return g;
  }
  static Glyph rom_glyph(int byte) {
    Glyph g{};
    for (int row = 0; row < 16; ++row) g[row] = rom_font()[byte * 16 + row];
    return g;
  }
};

TEST_F(IssueFonts, EveryCodeHasAFontOf4096BytesWithItsOwnLetters) {
  for (const char* code : kCodes) {
    const std::vector<std::uint8_t> font = read(code);
    ASSERT_EQ(font.size(), 4096u) << code << ".fnt after the build";
    std::set<Glyph> seen;
    for (const char ch : std::string(kLettersAndDigits)) {
      const Glyph g = glyph(font, static_cast<std::uint8_t>(ch));
      EXPECT_NE(g, Glyph{}) << code << " '" << ch << "' is empty";
      // The insertion fails when an earlier character had the same 16 rows, so even 'O' and '0'
      // must differ.
      EXPECT_TRUE(seen.insert(g).second) << code << " '" << ch << "' looks like another letter";
    }
    EXPECT_EQ(glyph(font, ' '), Glyph{}) << code;
  }
}

// The box lines, blocks and shades are the PC's own in every font, so
// frames and art look the same whatever font the reader chose.
TEST_F(IssueFonts, BoxAndBlockGlyphsAreTheRomFonts) {
  for (const char* code : kCodes) {
    const std::vector<std::uint8_t> font = read(code);
    ASSERT_EQ(font.size(), 4096u) << code;
    for (int byte = 0xB0; byte <= 0xDF; ++byte) EXPECT_EQ(glyph(font, byte), rom_glyph(byte)) << code << ' ' << byte;
    EXPECT_EQ(glyph(font, 0xFE), rom_glyph(0xFE)) << code;
    EXPECT_EQ(glyph(font, 0x00), rom_glyph(0x00)) << code;
  }
}

// Each pair of fonts differs in most letters and digits, by a good number
// of pixels: a reader stepping through the chooser sees every font change.
TEST_F(IssueFonts, FontsDifferPairwiseInLettersAndDigits) {
  // Filled in the order of kCodes, so one index gives both a font and its name in the messages
  // below.
  std::vector<std::vector<std::uint8_t>> fonts;
  for (const char* code : kCodes) {
    fonts.push_back(read(code));
    ASSERT_EQ(fonts.back().size(), 4096u) << code;
  }
  const std::string chars = kLettersAndDigits;
  for (std::size_t a = 0; a < fonts.size(); ++a) {
    for (std::size_t b = a + 1; b < fonts.size(); ++b) {
      int differing = 0, pixels = 0;
      for (const char ch : chars) {
        const Glyph ga = glyph(fonts[a], static_cast<std::uint8_t>(ch));
        const Glyph gb = glyph(fonts[b], static_cast<std::uint8_t>(ch));
        differing += ga != gb;
        // XOR leaves a bit set where just one glyph is lit: 0x18 against 0x3C gives 0x24, two
        // pixels.
        for (int row = 0; row < 16; ++row) pixels += __builtin_popcount(ga[row] ^ gb[row]);
      }
      // With 62 characters, integer division makes this at least 46.
      EXPECT_GE(differing, static_cast<int>(chars.size()) * 3 / 4) << kCodes[a] << " vs " << kCodes[b];
      // The sum over all characters must reach 310, so a few near-identical glyphs are tolerated.
      EXPECT_GE(pixels, static_cast<int>(chars.size()) * 5) << kCodes[a] << " vs " << kCodes[b];
    }
  }
}

// IBM STANDART is the PC's own look.
TEST_F(IssueFonts, IbmStandartIsTheRomFont) {
  const std::vector<std::uint8_t> font = read("ibm");
  ASSERT_EQ(font.size(), 4096u);
  // The length comes from the file alone, so the size assertion above also bounds the read from
  // the ROM font.
  EXPECT_TRUE(std::equal(font.begin(), font.end(), rom_font().begin()));
}

}  // namespace
}  // namespace lumo
