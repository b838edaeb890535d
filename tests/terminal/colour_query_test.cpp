// What a terminal's answers say of direct colour, and the colours chosen
// from them and the environment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/colour_query.h"
#include "platform/terminal/key_decoder.h"

namespace lumo {
namespace {

TEST(ColourQuery, AnswersTellDirectColour) {
  struct Case {
    const char* answer;  // a status string's body
    DirectColour said;
  };
  const Case kCases[] = {
      {"1$r0;48:2::1:2:3m", DirectColour::yes},  // xterm: the colour as set, colon form
      {"1$r48;2;1;2;3m", DirectColour::yes},     // semicolons
      {"0$r48:2:1:2:3m", DirectColour::yes},     // the other "valid" digit, no colour-space field
      {"1$r0;48;5;16m", DirectColour::no},       // rounded to the 256-colour palette
      {"1$r0m", DirectColour::no},               // dropped
      {"1$r0;48:2::1:2:33m", DirectColour::no},  // another colour
      {"0$r", DirectColour::unknown},            // the question refused
      {"1+r524742", DirectColour::yes},          // XTGETTCAP: RGB is there
      {"1+r524742=38", DirectColour::yes},
      {"0+r524742", DirectColour::unknown},  // not in its terminfo: no answer either way
      {"1+r5463", DirectColour::unknown},    // another capability
  };
  for (const Case& c : kCases) EXPECT_EQ(direct_colour_answer(c.answer), c.said) << c.answer;
  EXPECT_EQ(direct_colour_of({"1$r0m", "1+r524742"}), DirectColour::yes) << "a yes wins";
  EXPECT_EQ(direct_colour_of({"0+r524742", "1$r0m"}), DirectColour::no);
  EXPECT_EQ(direct_colour_of({}), DirectColour::unknown);
}

TEST(ColourQuery, TheAnswerDecidesAndTheEnvironmentOnlyHints) {
  struct Case {
    const char* term;
    const char* colorterm;
    DirectColour answered;
    ColourMode mode;
  };
  const Case kCases[] = {
      {"xterm-256color", nullptr, DirectColour::yes, ColourMode::truecolor},
      {"xterm-256color", "truecolor", DirectColour::no, ColourMode::indexed256},
      {"tmux-256color", "truecolor", DirectColour::unknown, ColourMode::truecolor},  // tmux answers neither
      {"tmux-256color", "24bit", DirectColour::unknown, ColourMode::truecolor},
      {"tmux-256color", nullptr, DirectColour::unknown, ColourMode::indexed256},
      {"linux", nullptr, DirectColour::unknown, ColourMode::plain16},
      {"linux", "truecolor", DirectColour::no, ColourMode::plain16},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(colour_mode_of(c.term, c.colorterm, c.answered), c.mode)
        << c.term << " " << (c.colorterm != nullptr ? c.colorterm : "-");
  }
}

// The decoder gives the answers as status strings, and Escape followed by a
// P typed is still those two keys.
TEST(ColourQuery, TheKeyDecoderTakesStatusStringsApartFromKeys) {
  KeyDecoder decoder;
  const std::vector<InputEvent> events =
      decoder.feed("\x1bP1$r0;48:2::1:2:3m\x1b\\\x1bP0+r524742\x1b\\\x1b[?62;22cq", 0);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, InputEvent::Kind::status_string);
  EXPECT_EQ(events[0].text, "1$r0;48:2::1:2:3m");
  EXPECT_EQ(events[1].text, "0+r524742");
  EXPECT_EQ(events[2].kind, InputEvent::Kind::device_attributes);
  EXPECT_EQ(events[3].key, keys::printable('q'));

  // Split across reads, the answer waits for its end.
  KeyDecoder split;
  EXPECT_TRUE(split.feed("\x1bP1$r48;2;1", 0).empty());
  const std::vector<InputEvent> rest = split.feed(";2;3m\x1b\\", 1000);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].text, "1$r48;2;1;2;3m");

  KeyDecoder typed;
  const std::vector<InputEvent> keys_typed = typed.feed("\x1bPx", 0);
  ASSERT_EQ(keys_typed.size(), 3u);
  EXPECT_EQ(keys_typed[0].key, keys::kEscape);
  EXPECT_EQ(keys_typed[1].key, keys::printable('P'));
  KeyDecoder held;
  EXPECT_TRUE(held.feed("\x1bP", 0).empty()) << "may be an answer's start";
  EXPECT_EQ(held.expire(KeyDecoder::kEscapeTimeoutUs).size(), 2u) << "Escape, then P";
}

}  // namespace
}  // namespace lumo
