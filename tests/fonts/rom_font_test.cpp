#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/rom_font.h"

namespace lumo {
namespace {

std::array<std::uint8_t, 16> glyph(std::uint8_t byte) {
  std::array<std::uint8_t, 16> rows{};
  for (int row = 0; row < 16; ++row) rows[row] = rom_font()[byte * 16 + row];
  return rows;
}

bool empty(const std::array<std::uint8_t, 16>& rows) {
  for (std::uint8_t bits : rows)
    if (bits != 0) return false;
  return true;
}

TEST(RomFont, BlanksBlocksAndLetters) {
  for (const std::uint8_t blank : {0x00, 0x20, 0xFF}) EXPECT_TRUE(empty(glyph(blank))) << int(blank);
  for (std::uint8_t bits : glyph(0xDB)) EXPECT_EQ(bits, 0xFF);
  // The half blocks split the cell between them without gap or overlap, so
  // art made of them tiles.
  for (int row = 0; row < 16; ++row) {
    EXPECT_EQ(glyph(0xDC)[row] | glyph(0xDF)[row], 0xFF) << row;
    EXPECT_EQ(glyph(0xDC)[row] & glyph(0xDF)[row], 0x00) << row;
    EXPECT_EQ(glyph(0xDD)[row], 0xF0) << row;
    EXPECT_EQ(glyph(0xDE)[row], 0x0F) << row;
  }
  EXPECT_EQ(glyph(0xDF)[7], 0xFF);
  EXPECT_EQ(glyph(0xDC)[8], 0xFF);
  // Shades grow darker: more pixels lit from 0xB0 to 0xB2.
  int previous = 0;
  for (const std::uint8_t shade : {0xB0, 0xB1, 0xB2}) {
    int lit = 0;
    for (std::uint8_t bits : glyph(shade)) lit += __builtin_popcount(bits);
    EXPECT_GT(lit, previous) << int(shade);
    EXPECT_LT(lit, 128) << int(shade);
    previous = lit;
  }
  // Every other byte has a glyph of its own: printable ASCII, the symbols of
  // 1-31 and 127, and the upper half.
  std::set<std::array<std::uint8_t, 16>> seen;
  for (int byte = 1; byte < 255; ++byte) {
    if (byte == 0x20) continue;
    EXPECT_FALSE(empty(glyph(static_cast<std::uint8_t>(byte)))) << byte;
    EXPECT_TRUE(seen.insert(glyph(static_cast<std::uint8_t>(byte))).second) << "duplicate glyph " << byte;
  }
}

// The line-drawing glyphs reach exactly the cell edges their lines go to,
// so neighbouring cells join up.
TEST(RomFont, BoxCharactersConnectAtTheEdges) {
  struct Case {
    std::uint8_t byte;
    const char* edges;  // L left, R right, T top, B bottom
  };
  constexpr Case kCases[] = {
      {0xB3, "TB"},   {0xB4, "LTB"},  {0xB5, "LTB"},  {0xB6, "LTB"},  {0xB7, "LB"},   {0xB8, "LB"},
      {0xB9, "LTB"},  {0xBA, "TB"},   {0xBB, "LB"},   {0xBC, "LT"},   {0xBD, "LT"},   {0xBE, "LT"},
      {0xBF, "LB"},   {0xC0, "RT"},   {0xC1, "LRT"},  {0xC2, "LRB"},  {0xC3, "RTB"},  {0xC4, "LR"},
      {0xC5, "LRTB"}, {0xC6, "RTB"},  {0xC7, "RTB"},  {0xC8, "RT"},   {0xC9, "RB"},   {0xCA, "LRT"},
      {0xCB, "LRB"},  {0xCC, "RTB"},  {0xCD, "LR"},   {0xCE, "LRTB"}, {0xCF, "LRT"},  {0xD0, "LRT"},
      {0xD1, "LRB"},  {0xD2, "LRB"},  {0xD3, "RT"},   {0xD4, "RT"},   {0xD5, "RB"},   {0xD6, "RB"},
      {0xD7, "LRTB"}, {0xD8, "LRTB"}, {0xD9, "LT"},   {0xDA, "RB"},
  };
  for (const Case& c : kCases) {
    const auto rows = glyph(c.byte);
    bool left = false, right = false;
    for (std::uint8_t bits : rows) {
      left = left || (bits & 0x80);
      right = right || (bits & 0x01);
    }
    const std::string edges = c.edges;
    EXPECT_EQ(left, edges.find('L') != std::string::npos) << "left edge of " << int(c.byte);
    EXPECT_EQ(right, edges.find('R') != std::string::npos) << "right edge of " << int(c.byte);
    EXPECT_EQ(rows[0] != 0, edges.find('T') != std::string::npos) << "top edge of " << int(c.byte);
    EXPECT_EQ(rows[15] != 0, edges.find('B') != std::string::npos) << "bottom edge of " << int(c.byte);
  }
  // A horizontal line and a vertical one cross at the same place as the
  // corner pieces meet them.
  EXPECT_EQ(glyph(0xC4)[7] | glyph(0xC4)[8], glyph(0xC5)[7] | glyph(0xC5)[8]);
}

}  // namespace
}  // namespace lumo
