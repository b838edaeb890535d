// The one UTF-8 decoder: characters, cut-off characters, and byte strings
// that make none, each with the length to skip.
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace lumo {
namespace {

using Kind = Utf8Char::Kind;

// The length is what a caller skips to reach the next character, so it is at least 1 in these
// cases, even where nothing was decoded.
TEST(Utf8, DecodesChecksAndMeasures) {
  struct Case {
    const char* what;
    std::string bytes;
    Kind kind;
    char32_t code_point;
    std::size_t length;
  };
  // Incomplete means the bytes ran out while still well formed; invalid means more bytes would not
  // help. E0 80 AF is skipped whole because its continuation bytes have the right shape, while C0
  // can start nothing and is skipped alone, leaving AF for the next call.
  const Case kCases[] = {
      {"ASCII", "A", Kind::character, U'A', 1},
      {"two bytes", "\xc3\xa4x", Kind::character, U'ä', 2},
      {"three bytes", "\xe2\x96\x92", Kind::character, U'▒', 3},
      {"four bytes", "\xf0\x9f\x98\x80", Kind::character, 0x1F600, 4},
      {"the last code point", "\xf4\x8f\xbf\xbf", Kind::character, 0x10FFFF, 4},
      {"cut off after the lead", "\xe2", Kind::incomplete, 0, 1},
      {"cut off inside", "\xe2\x96", Kind::incomplete, 0, 2},
      {"a lead without its continuation", "\xc3(", Kind::invalid, 0, 1},
      {"a continuation missing mid-way: the breaking byte starts the next", "\xe2\x96" "A", Kind::invalid, 0, 2},
      {"a stray continuation byte", "\x80", Kind::invalid, 0, 1},
      {"overlong two bytes (C0)", "\xc0\xaf", Kind::invalid, 0, 1},
      {"overlong three bytes", "\xe0\x80\xaf", Kind::invalid, 0, 3},
      {"a surrogate", "\xed\xa0\x80", Kind::invalid, 0, 3},
      {"past U+10FFFF", "\xf4\x90\x80\x80", Kind::invalid, 0, 4},
      {"no lead at all (FF)", "\xff", Kind::invalid, 0, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Utf8Char got = decode_utf8(c.bytes);
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.length, c.length);
    // The zero code points of the other kinds are fillers and are not compared.
    if (c.kind == Kind::character) {
      EXPECT_EQ(got.code_point, c.code_point);
    }
  }
}

TEST(Utf8, CodePage437TextChecksContinuationBytes) {
  // A broken character becomes one '?', and the bytes after it stay.
  EXPECT_EQ(utf8_to_cp437("a\xc3" "b"), "a?b");
  // E2 96 breaks off at the A: one '?' for both bytes, the A kept, then the whole E2 96 92 gives
  // B1.
  EXPECT_EQ(utf8_to_cp437("\xe2\x96" "A\xe2\x96\x92"), "?A\xb1");
  EXPECT_EQ(utf8_to_cp437("end\xe2\x96"), "end?");
  EXPECT_EQ(utf8_to_cp437("dr\xc3\xbc" "cken"), "dr\x81" "cken");
}

}  // namespace
}  // namespace lumo
