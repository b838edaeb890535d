/*
 * Checks how code page 437 bytes become what a terminal of a given character set is sent.
 * GlyphSet::for_charset turns a character set name into a table indexed by the screen byte, and
 * GlyphSet::locale_charset picks that name from the locale variables. The tests take the steps
 * apart: single glyphs, whole tables, the choice of the name, and finally a full screen through
 * Renderer and final_picture. The locale test changes the process environment, so a guard object
 * restores it after each case.
 */
#include "platform/terminal/glyph_set.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/terminal/renderer.h"

namespace lumo {
namespace {

// Serves both ways: as the name handed to for_charset and as the answer expected from
// locale_charset.
constexpr const char* kAscii = "ANSI_X3.4-1968";  // the C locale's

TEST(GlyphSet, EachGlyphIsTheSetsOwnOrItsNearestAscii) {
  struct Case {
    const char* charset;
    std::uint8_t byte;
    const char* sent;
  };
  // Byte 0x82 shows the rule: Latin-1 has an e acute of its own and sends 0xE9, while ASCII,
  // KOI8-R and an unknown set fall back to a plain "e". Bytes 0x00 and 0xFF are blank cells and go
  // out as a space.
  const Case kCases[] = {
      {"UTF-8", 0xC9, "╔"},         {"UTF-8", 0x00, " "},         {"UTF-8", 0xFF, " "},
      {kAscii, 0xC9, "+"},          {kAscii, 0xCD, "-"},          {kAscii, 0xBA, "|"},
      {kAscii, 0xC5, "+"},          {kAscii, 0xDB, "#"},          {kAscii, 0xB1, "#"},
      {kAscii, 0xDF, "#"},          {kAscii, 0xFE, "#"},          {kAscii, 0x82, "e"},
      {kAscii, 0x9A, "U"},          {kAscii, 0x10, ">"},          {kAscii, 0x41, "A"},
      {kAscii, 0x00, " "},          {kAscii, 0xFF, " "},          {"ISO-8859-1", 0x82, "\xE9"},
      {"ISO-8859-1", 0xE1, "\xDF"}, {"ISO-8859-1", 0xAB, "\xBD"}, {"ISO-8859-1", 0xF8, "\xB0"},
      {"ISO-8859-1", 0x15, "\xA7"}, {"ISO-8859-1", 0xC9, "+"},    {"ISO-8859-1", 0xDB, "#"},
      {"ISO-8859-1", 0xFF, " "},    {"KOI8-R", 0xC4, "\x80"},     {"KOI8-R", 0xB3, "\x81"},
      {"KOI8-R", 0xC9, "\xA5"},     {"KOI8-R", 0xDB, "\x8D"},     {"KOI8-R", 0x82, "e"},
      {"NO-SUCH-SET", 0xC9, "+"},   {"NO-SUCH-SET", 0x82, "e"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(GlyphSet::for_charset(c.charset)[c.byte], c.sent) << c.charset << " byte " << int{c.byte};
  }
}

TEST(GlyphSet, OutsideUtf8EveryGlyphIsOnePrintableByte) {
  for (const char* charset : {kAscii, "ISO-8859-1", "ISO-8859-15", "KOI8-R", "EUC-JP", "NO-SUCH-SET"}) {
    const GlyphSet set = GlyphSet::for_charset(charset);
    EXPECT_FALSE(set.utf8());
    // An int counter, since a std::uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
      const std::string& glyph = set[static_cast<std::uint8_t>(b)];
      ASSERT_EQ(glyph.size(), 1u) << charset << " byte " << b;
      const auto sent = static_cast<unsigned char>(glyph[0]);
      // A control byte would not fill a cell. 0x80 to 0x9F must pass, because KOI8-R keeps
      // line-drawing characters there: 0xC4 is sent as 0x80.
      EXPECT_TRUE(sent >= 0x20 && sent != 0x7F) << charset << " byte " << b;
      // a multi-byte set's glyphs might be two cells wide: ASCII there
      if (std::string(charset) == kAscii || std::string(charset) == "EUC-JP") {
        EXPECT_LT(sent, 0x80) << charset << " byte " << b;
      }
    }
  }
  EXPECT_TRUE(GlyphSet::for_charset("utf8").utf8());
}

// Sets the locale variables for one case and puts the test's own back.
class LocaleVariables {
 public:
  // All three values are copied before the first is changed, because setenv may invalidate what
  // getenv returned. An unset variable is kept as nullopt, apart from one set to "".
  LocaleVariables(std::optional<std::string> all, std::optional<std::string> ctype, std::optional<std::string> lang) {
    for (const char* name : kNames) {
      const char* value = ::getenv(name);
      saved_.push_back(value == nullptr ? std::nullopt : std::optional<std::string>(value));
    }
    set("LC_ALL", all);
    set("LC_CTYPE", ctype);
    set("LANG", lang);
  }
  // Relies on saved_ having the order of kNames.
  ~LocaleVariables() {
    for (std::size_t i = 0; i < saved_.size(); ++i) set(kNames[i], saved_[i]);
  }
  // A copy would put the variables back a second time.
  LocaleVariables(const LocaleVariables&) = delete;
  LocaleVariables& operator=(const LocaleVariables&) = delete;

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  static void set(const char* name, const std::optional<std::string>& value) {
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  std::vector<std::optional<std::string>> saved_;
};

TEST(GlyphSet, TheLocaleNamesTheCharacterSet) {
  struct Case {
    std::optional<std::string> all, ctype, lang;
    const char* charset;
  };
  const Case kCases[] = {
      {std::nullopt, std::nullopt, std::nullopt, kAscii},  // nothing set: the C locale
      {"C", std::nullopt, "C.UTF-8", kAscii},              // LC_ALL before LANG
      {std::nullopt, std::nullopt, "C.UTF-8", "UTF-8"},
      {"", "C.UTF-8", "C", "UTF-8"},  // an empty variable counts as unset
      {std::nullopt, std::nullopt, "POSIX", kAscii},
      // not installed here: taken at the name's word, or as C
      {"xx_YY.ISO-8859-1", std::nullopt, std::nullopt, "ISO-8859-1"},
      {"xx_YY.utf8@euro", std::nullopt, std::nullopt, "UTF-8"},
      {"xx_YY", std::nullopt, std::nullopt, kAscii},
  };
  for (const Case& c : kCases) {
    // Needs a name: a temporary would restore the variables before locale_charset reads them.
    const LocaleVariables set(c.all, c.ctype, c.lang);
    EXPECT_EQ(GlyphSet::locale_charset(), c.charset)
        << c.all.value_or("-") << " " << c.ctype.value_or("-") << " " << c.lang.value_or("-");
  }
}

TEST(GlyphSet, AnAsciiTerminalGetsNoByteAbove127FromTheRenderer) {
  Display display;
  for (int i = 0; i < Display::kRows * Display::kCols; ++i) {
    // Rows and columns count from 1, so i equal to kCols lands on row 2, column 1.
    display.put(1 + i / Display::kCols, 1 + i % Display::kCols, static_cast<std::uint8_t>(i % 256), 0x1F);
  }
  const GlyphSet ascii = GlyphSet::for_charset(kAscii);
  Renderer renderer(ColourMode::indexed256, ascii);
  const std::string frame = renderer.frame(display, true);
  const std::string picture = final_picture(display, ColourMode::indexed256, ascii);
  for (const std::string* bytes : {&frame, &picture}) {
    // Without this an empty output would pass the byte loop unchecked.
    ASSERT_FALSE(bytes->empty());
    for (const char byte : *bytes) ASSERT_LT(static_cast<unsigned char>(byte), 0x80);
  }
  // the frame's rows keep their 80 cells: '+' where the top left corner is
  display.put(1, 1, 0xC9, 0x07);
  EXPECT_NE(renderer.frame(display, true).find('+'), std::string::npos);
}

}  // namespace
}  // namespace lumo
