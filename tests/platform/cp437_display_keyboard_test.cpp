/*
 * Checks three pieces on their own: code page 437 to UTF-8 and back, the text screen's scrolling
 * and reset, and the key queue with its hot keys. The tests share no state. Within a test the
 * order of calls matters, since later checks read what earlier calls left.
 */
#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/keyboard.h"

namespace lumo {
namespace {

TEST(Cp437, GlyphsOfControlAndHighBytes) {
  struct Case {
    std::uint8_t byte;
    const char* glyph;
  };
  constexpr Case kCases[] = {
      {0x00, " "}, {0x01, "☺"}, {0x10, "►"}, {0x11, "◄"}, {0x1B, "←"}, {0x7F, "⌂"},
      {0xB0, "░"}, {0xB1, "▒"}, {0xC4, "─"}, {0xCD, "═"}, {0xDB, "█"}, {0xE6, "µ"},
      {0xFE, "■"}, {0xFF, "\u00a0"}, {0x84, "ä"}, {0x41, "A"},
  };
  for (const Case& c : kCases) EXPECT_EQ(cp437_to_utf8(c.byte), c.glyph) << int(c.byte);
}

TEST(Cp437, EveryByteRoundTripsThroughUtf8) {
  // Byte 0 is left out: it shows as a blank, as 0x20 does, so the way back cannot tell the two
  // apart.
  for (int byte = 1; byte < 256; ++byte) {
    const std::string utf8 = cp437_to_utf8(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(utf8_to_cp437(utf8), std::string(1, static_cast<char>(byte))) << byte;
  }
  // The euro sign has no place in code page 437 and becomes '?'. The literal is split after \x81
  // so that the c does not join the hex escape.
  EXPECT_EQ(utf8_to_cp437("╔═╗ drücken €"), "\xC9\xCD\xBB dr\x81" "cken ?");
}

TEST(Display, ModeResetAndScroll) {
  Display display;
  display.put(3, 5, 'x', 0x1F);
  display.load_font("med", std::vector<std::uint8_t>(4096, 0xFF));
  // Rows 2 to 3 move up by one: the x goes from row 3 to row 2, and row 3 is blanked in 0x40.
  display.scroll_up(2, 3, 0x40);
  EXPECT_EQ(display.at(2, 5).ch, 'x');
  EXPECT_EQ(display.at(3, 5), (Cell{' ', 0x40}));
  display.mode_reset();
  EXPECT_EQ(display.at(2, 5), (Cell{' ', 0x07}));
  EXPECT_EQ(display.font_name(), "");
  EXPECT_EQ(display.cursor_row(), 1);
  const std::string dump = display.dump();
  EXPECT_NE(dump.find("--\n"), std::string::npos);
  EXPECT_NE(dump.find("cursor 1 1\n"), std::string::npos);
}

TEST(Keyboard, HotKeysAreTakenOnlyWhileEnabledOrSuspended) {
  Keyboard keyboard;
  keyboard.press(keys::function(1));
  EXPECT_EQ(keyboard.take(), keys::function(1));  // off: an ordinary key
  keyboard.set_hot_key_state(1, HotKeyState::suspended);
  keyboard.press(keys::function(1));
  keyboard.press(keys::function(1));
  EXPECT_FALSE(keyboard.has_key());
  EXPECT_TRUE(keyboard.remembered(1));
  keyboard.set_command_running(true);
  keyboard.press(keys::function(1));  // a running command gets it
  EXPECT_EQ(keyboard.take(), keys::function(1));
  // Presses taken as hot keys count too: 1 + 2 + 1.
  EXPECT_EQ(keyboard.presses(), 4u);
}

TEST(Keyboard, QueueHoldsFifteenKeys) {
  Keyboard keyboard;
  for (int i = 0; i < 20; ++i) keyboard.press(keys::printable('a'));
  EXPECT_EQ(keyboard.size(), Keyboard::kCapacity);
}

}  // namespace
}  // namespace lumo
