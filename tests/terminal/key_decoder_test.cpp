#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace lumo {
namespace {

using Kind = InputEvent::Kind;

constexpr Key kHome{0, scan::kHome};
constexpr Key kEnd{0, scan::kEnd};
constexpr Key kPageUp{0, scan::kPageUp};
constexpr Key kPageDown{0, scan::kPageDown};
constexpr Key kInsert{0, scan::kInsert};
constexpr Key kDelete{0, scan::kDelete};
constexpr Key kTab{9, scan::kTab};
constexpr Key kBackTab{0, scan::kTab};
constexpr Key kBackspace{8, scan::kBackspace};

std::vector<Key> keys_of(const std::vector<InputEvent>& events) {
  std::vector<Key> out;
  for (const InputEvent& event : events) {
    EXPECT_EQ(event.kind, Kind::key);
    out.push_back(event.key);
  }
  return out;
}

std::string describe(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& key : keys) out += std::to_string(key.ch) + ":" + std::to_string(key.scan) + " ";
  return out;
}

TEST(KeyDecoder, EverySpellingOfTheKeys) {
  struct Case {
    const char* bytes;
    Key key;
  };
  // clang-format off: the table reads best in rows of like spellings
  const Case kCases[] = {
      // cursor keys: normal and application mode, kitty with modifiers
      {"\x1b[A", keys::kUp},
      {"\x1b[B", keys::kDown},
      {"\x1b[C", keys::kRight},
      {"\x1b[D", keys::kLeft},
      {"\x1bOA", keys::kUp},
      {"\x1bOB", keys::kDown},
      {"\x1bOC", keys::kRight},
      {"\x1bOD", keys::kLeft},
      {"\x1b[1;1:1A", keys::kUp},
      // F1-F4: xterm/VTE/tmux/screen, rxvt, the Linux console, kitty
      {"\x1bOP", keys::function(1)},
      {"\x1bOQ", keys::function(2)},
      {"\x1bOR", keys::function(3)},
      {"\x1bOS", keys::function(4)},
      {"\x1b[11~", keys::function(1)},
      {"\x1b[12~", keys::function(2)},
      {"\x1b[13~", keys::function(3)},
      {"\x1b[14~", keys::function(4)},
      {"\x1b[[A", keys::function(1)},
      {"\x1b[[B", keys::function(2)},
      {"\x1b[[C", keys::function(3)},
      {"\x1b[[D", keys::function(4)},
      {"\x1b[[E", keys::function(5)},
      {"\x1b[P", keys::function(1)},
      {"\x1b[Q", keys::function(2)},
      {"\x1b[R", keys::function(3)},
      {"\x1b[S", keys::function(4)},
      // F5-F12
      {"\x1b[15~", keys::function(5)},
      {"\x1b[17~", keys::function(6)},
      {"\x1b[18~", keys::function(7)},
      {"\x1b[19~", keys::function(8)},
      {"\x1b[20~", keys::function(9)},
      {"\x1b[21~", keys::function(10)},
      {"\x1b[23~", keys::function(11)},
      {"\x1b[24~", keys::function(12)},
      // editing keys
      {"\x1b[H", kHome},
      {"\x1b[F", kEnd},
      {"\x1bOH", kHome},
      {"\x1bOF", kEnd},
      {"\x1b[1~", kHome},
      {"\x1b[4~", kEnd},
      {"\x1b[7~", kHome},
      {"\x1b[8~", kEnd},
      {"\x1b[2~", kInsert},
      {"\x1b[3~", kDelete},
      {"\x1b[5~", kPageUp},
      {"\x1b[6~", kPageDown},
      {"\x1b[Z", kBackTab},
      // single bytes
      {"\r", keys::kEnter},
      {" ", keys::kSpace},
      {"\t", kTab},
      {"\x7f", kBackspace},
      {"\x08", kBackspace},
      {"a", keys::printable('a')},
      {"Z", keys::printable('Z')},
      {"7", keys::printable('7')},
      {"~", keys::printable('~')},
      {"\x01", Key{1, 0x1E}},
      {"\x1a", Key{26, 0x2C}},
      // keypad in application mode: the character with the keypad key's scan code
      {"\x1bOM", keys::kEnter},
      {"\x1bOq", Key{'1', 0x4F}},
      {"\x1bOk", Key{'+', 0x4E}},
      // UTF-8 typed characters as code page 437
      {"\xc3\xa4", Key{0x84, 0}},
      {"\xc3\x9c", Key{0x9A, 0}},
      {"\xc3\x9f", Key{0xE1, 0}},
      // kitty CSI u forms
      {"\x1b[13u", keys::kEnter},
      {"\x1b[32u", keys::kSpace},
      {"\x1b[27u", keys::kEscape},
      {"\x1b[9u", kTab},
      {"\x1b[127u", kBackspace},
      {"\x1b[97u", keys::printable('a')},
      {"\x1b[97;2u", keys::printable('A')},
      {"\x1b[49;2u", keys::printable('!')},
      {"\x1b[97;65u", keys::printable('A')},
      {"\x1b[120;5u", Key{24, 0x2D}},
      {"\x1b[228u", Key{0x84, 0}},
      {"\x1b[228;2u", Key{0x8E, 0}},
      {"\x1b[57414u", keys::kEnter},
      {"\x1b[57419u", keys::kUp},
      {"\x1b[57400u", Key{'1', 0x4F}},
  };
  // clang-format on
  for (const Case& c : kCases) {
    KeyDecoder decoder;
    const auto events = decoder.feed(c.bytes, 0);
    EXPECT_EQ(describe(keys_of(events)), describe({c.key}))
        << "bytes: " << testing::PrintToString(std::string(c.bytes));
    EXPECT_FALSE(decoder.holding()) << testing::PrintToString(std::string(c.bytes));
  }
  // characters the code page lacks, and those that would be control bytes
  // there (the section sign is byte 0x15), type nothing
  for (const char* bytes : {"\xe2\x82\xac", "\xc2\xa7", "\x1b[8364u"}) {
    KeyDecoder decoder;
    EXPECT_TRUE(decoder.feed(bytes, 0).empty()) << testing::PrintToString(std::string(bytes));
  }
}

TEST(KeyDecoder, ModifiersGiveThePcsOwnKeys) {
  // Shift keeps a cursor key as it is, as on the PC; Ctrl and Alt make other
  // extended keys (Alt before Ctrl before Shift), which the menus and the
  // pager ignore. Enter is CR; a line feed is Ctrl-J, the character 10.
  struct Case {
    const char* bytes;
    Key key;
  };
  const Case kCases[] = {
      {"\x1b[1;2A", keys::kUp},
      {"\x1b[1;2B", keys::kDown},  // Shift
      {"\x1b[1;5A", Key{0, 0x8D}},
      {"\x1b[1;5B", Key{0, 0x91}},  // Ctrl
      {"\x1b[1;3A", Key{0, 0x98}},
      {"\x1b[1;3B", Key{0, 0xA0}},  // Alt
      {"\x1b[1;6A", Key{0, 0x8D}},
      {"\x1b[1;6B", Key{0, 0x91}},  // Ctrl-Shift
      {"\x1b[1;7B", Key{0, 0xA0}},
      {"\x1b[1;4A", Key{0, 0x98}},  // Ctrl-Alt, Alt-Shift
      {"\x1b[1;5C", Key{0, 0x74}},
      {"\x1b[1;5D", Key{0, 0x73}},
      {"\x1b[1;3:2D", Key{0, 0x9B}},
      {"\x1b[1;3C", Key{0, 0x9D}},  // a repeat is a press
      {"\x1b[1;5H", Key{0, 0x77}},
      {"\x1b[1;5F", Key{0, 0x75}},
      {"\x1b[5;5~", Key{0, 0x84}},
      {"\x1b[6;5~", Key{0, 0x76}},
      {"\x1b[3;3~", Key{0, 0xA3}},
      {"\x1b[1;2P", Key{0, 0x54}},
      {"\x1b[1;5Q", Key{0, 0x5F}},
      {"\x1b[1;3R", Key{0, 0x6A}},
      {"\x1b[15;2~", Key{0, 0x58}},
      {"\x1b[21;5~", Key{0, 0x67}},
      {"\x1b[24;3~", Key{0, 0x8C}},
      {"\x1b[1;129A", keys::kUp},
      {"\x1b[1;133A", Key{0, 0x8D}},  // with Num Lock on
      // kitty: Enter, Tab, Backspace, letters and the keypad with modifiers
      {"\x1b[13;2u", keys::kEnter},
      {"\x1b[13;5u", Key{0x0A, 0x1C}},
      {"\x1b[13;3u", Key{0, 0x1C}},
      // xterm's modifyOtherKeys: Alt+Enter, Ctrl+Enter, Alt+a
      {"\x1b[27;3;13~", Key{0, 0x1C}},
      {"\x1b[27;5;13~", Key{0x0A, 0x1C}},
      {"\x1b[27;3;97~", Key{0, 0x1E}},
      {"\x1b[9;2u", kBackTab},
      {"\x1b[9;5u", Key{0, 0x94}},
      {"\x1b[127;5u", Key{0x7F, 0x0E}},
      {"\x1b[97;3u", Key{0, 0x1E}},
      {"\x1b[49;3u", Key{0, 0x78}},
      {"\x1b[61;3u", Key{0, 0x83}},
      {"\x1b[57419;5u", Key{0, 0x8D}},
      {"\x1b[57420;2u", keys::kDown},
      {"\x1b[57414;5u", Key{0x0A, 0x1C}},
      // line feed and the other control bytes: Ctrl and the letter
      {"\n", Key{0x0A, 0x24}},
      {"\x1b[106;5u", Key{0x0A, 0x24}},
      {"\x0d", keys::kEnter},
  };
  for (const Case& c : kCases) {
    KeyDecoder decoder;
    EXPECT_EQ(describe(keys_of(decoder.feed(c.bytes, 0))), describe({c.key}))
        << "bytes: " << testing::PrintToString(std::string(c.bytes));
  }
}

// For the whole session the terminal reports keys with their modifiers:
// kitty's disambiguated keys (flag 1) and xterm's modifyOtherKeys (level 2).
// A key spelt so gives the key its legacy bytes gave; where the legacy
// bytes could not tell (Alt+letter was Escape, letter), the PC's own key.
TEST(KeyDecoder, DisambiguatedKeysDecodeAsTheirLegacyBytesDid) {
  struct Case {
    const char* legacy;  // nullptr: the legacy bytes meant another key
    const char* reported;
    Key key;
  };
  // clang-format off: a row a key
  const Case kCases[] = {
      {"\x1b", "\x1b[27u", keys::kEscape},
      {"\x01", "\x1b[97;5u", Key{1, 0x1E}},      // Ctrl-A
      {"\x1a", "\x1b[122;5u", Key{26, 0x2C}},    // Ctrl-Z
      {"\x0a", "\x1b[106;5u", Key{0x0A, 0x24}},  // Ctrl-J
      {"\x03", "\x1b[99;5u", Key{}},             // Ctrl-C: the interrupt (below)
      {"\x01", "\x1b[97;6u", Key{1, 0x1E}},      // Ctrl-Shift-A
      {"\x01", "\x1b[97;69u", Key{1, 0x1E}},     // Ctrl-A, Caps Lock on
      {"\x1c", "\x1b[92;5u", Key{0x1C, 0x2B}},   // Ctrl-backslash
      {"\x1d", "\x1b[93;5u", Key{0x1D, 0x1B}},   // Ctrl-]
      {nullptr, "\x1b[97;3u", Key{0, 0x1E}},     // Alt-A
      {nullptr, "\x1b[97;4u", Key{0, 0x1E}},     // Alt-Shift-A
      {nullptr, "\x1b[97;7u", Key{0, 0x1E}},     // Ctrl-Alt-A
      {nullptr, "\x1b[120;3u", Key{0, 0x2D}},    // Alt-X
      {nullptr, "\x1b[49;3u", Key{0, 0x78}},     // Alt-1
      {nullptr, "\x1b[13;3u", Key{0, 0x1C}},     // Alt+Enter: not Escape, Enter
      {nullptr, "\x1b[27;3;13~", Key{0, 0x1C}},  // the same from xterm
      // xterm's modifyOtherKeys (level 2): every key with a modifier, Shift too
      {"\x01", "\x1b[27;5;97~", Key{1, 0x1E}},      // Ctrl-A
      {"\x03", "\x1b[27;5;99~", Key{}},             // Ctrl-C
      {nullptr, "\x1b[27;3;97~", Key{0, 0x1E}},     // Alt-A
      {nullptr, "\x1b[27;5;13~", Key{0x0A, 0x1C}},  // Ctrl-Enter
      {"A", "\x1b[27;2;65~", keys::printable('A')},
      {"!", "\x1b[27;2;33~", keys::printable('!')},
      {" ", "\x1b[27;2;32~", keys::kSpace},
      {"\xc3\x84", "\x1b[27;2;196~", Key{0x8E, 0}},  // Shift and a with umlaut
      {"\x1b[Z", "\x1b[27;2;9~", kBackTab},
      {"\r", "\r", keys::kEnter},  // Enter, Tab, Backspace stay as they were
      {"\t", "\t", kTab},
      {"\x7f", "\x7f", kBackspace},
      {"\x1b[Z", "\x1b[9;2u", kBackTab},  // Shift-Tab
      {"\x1b[A", "\x1b[A", keys::kUp},    // cursor and function keys keep their forms
      {"\x1bOP", "\x1b[P", keys::function(1)},
      {"\x1bOR", "\x1b[13~", keys::function(3)},
      {"\x1bOM", "\x1b[57414u", keys::kEnter},  // the keypad, in kitty's codes
      {"\x1bOq", "\x1b[57400u", Key{'1', 0x4F}},
      {"\x1bOk", "\x1b[57413u", Key{'+', 0x4E}},
      {"\x1bOx", "\x1b[57407;129u", Key{'8', 0x48}},  // Num Lock on
      {"a", "a", keys::printable('a')},               // text stays text
      {"A", "A", keys::printable('A')},
  };
  // clang-format on
  const auto decoded = [](const char* bytes) {
    KeyDecoder decoder;
    std::vector<InputEvent> events = decoder.feed(bytes, 0);
    for (const InputEvent& event : decoder.expire(KeyDecoder::kEscapeTimeoutUs)) events.push_back(event);
    return events;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.reported)));
    const std::vector<InputEvent> reported = decoded(c.reported);
    if (c.legacy != nullptr) {
      EXPECT_EQ(reported, decoded(c.legacy));
    }
    if (c.key == Key{}) {
      ASSERT_EQ(reported.size(), 1u);
      EXPECT_EQ(reported[0].kind, Kind::interrupt);
    } else {
      EXPECT_EQ(describe(keys_of(reported)), describe({c.key}));
    }
  }
}

TEST(KeyDecoder, SeveralKeysInOneReadAndSplitReads) {
  KeyDecoder decoder;
  // one read as measured: Up, Down, F1, then Escape directly followed by CR
  EXPECT_EQ(describe(keys_of(decoder.feed("\x1b[A\x1b[B\x1bOP\x1b\r", 0))),
            describe({keys::kUp, keys::kDown, keys::function(1), keys::kEscape, keys::kEnter}));
  // a sequence split over reads waits for its rest
  EXPECT_TRUE(decoder.feed("\x1b[1", 0).empty());
  EXPECT_TRUE(decoder.holding());
  EXPECT_EQ(describe(keys_of(decoder.feed("5~x", 1000))),
            describe({keys::function(5), keys::printable('x')}));
  // a UTF-8 character split over reads
  EXPECT_TRUE(decoder.feed("\xc3", 0).empty());
  EXPECT_EQ(describe(keys_of(decoder.feed("\xb6", 10))), describe({Key{0x94, 0}}));
  // two Escapes in a row
  const auto events = decoder.feed("\x1b\x1b[A", 0);
  EXPECT_EQ(describe(keys_of(events)), describe({keys::kEscape, keys::kUp}));
}

// Everything a decoder gives for `pieces` fed one after another, then what
// the Escape timeout gives for what is held at the end.
std::vector<InputEvent> decode_pieces(const std::vector<std::string_view>& pieces) {
  KeyDecoder decoder;
  std::vector<InputEvent> events;
  for (const std::string_view piece : pieces) {
    const auto got = decoder.feed(piece, 0);
    events.insert(events.end(), got.begin(), got.end());
  }
  const auto expired = decoder.expire(KeyDecoder::kEscapeTimeoutUs);
  events.insert(events.end(), expired.begin(), expired.end());
  return events;
}

TEST(KeyDecoder, TheSameKeysHoweverTheReadsAreCut) {
  // Terminals and pipes cut reads anywhere: inside a sequence, between the
  // bytes of a UTF-8 character, after a lone ESC that a sequence follows.
  const std::vector<std::string> kSequences = {
      "\x1b[A",    "\x1bOP",       "\x1b[[B",     "\x1b[15~",      "\x1b[1;5A",   "\x1b[1;3:2D",
      "\x1b[13u",  "\x1b[97;2u",   "\x1b[57441u", "\x1b[13;5u",    "\x1b[?62;22c", "\x1b[24;80R",
      "\r",        "\n",           " ",            "q",              "\x7f",         "\x03",
      "\xc3\xa4", "\xe2\x96\x92", "\x80",      "\xc3(",          "\x1b\r",      "\x1b\x1b[B",
      "\x1b[12\r", "\x1bOq",       "\x1b[200~",   "\xf0\x9f\x98\x80"};
  std::string stream;
  for (const std::string& sequence : kSequences) stream += sequence;
  const std::vector<InputEvent> whole = decode_pieces({stream});
  ASSERT_GT(whole.size(), kSequences.size() - 6) << "the table decodes to keys";
  for (std::size_t cut = 1; cut < stream.size(); ++cut) {
    const std::string_view all(stream);
    EXPECT_EQ(decode_pieces({all.substr(0, cut), all.substr(cut)}), whole) << "cut after byte " << cut;
  }
  std::vector<std::string_view> bytes;
  for (std::size_t i = 0; i < stream.size(); ++i) bytes.push_back(std::string_view(stream).substr(i, 1));
  EXPECT_EQ(decode_pieces(bytes), whole) << "one byte a read";
}

TEST(KeyDecoder, LoneEscapeAfterTimeout) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.feed("\x1b", 1'000'000).empty());
  ASSERT_TRUE(decoder.timeout_deadline_us().has_value());
  EXPECT_EQ(*decoder.timeout_deadline_us(), 1'000'000 + KeyDecoder::kEscapeTimeoutUs);
  EXPECT_TRUE(decoder.expire(1'000'000 + KeyDecoder::kEscapeTimeoutUs - 1).empty());
  EXPECT_EQ(describe(keys_of(decoder.expire(1'050'000))), describe({keys::kEscape}));
  EXPECT_FALSE(decoder.timeout_deadline_us().has_value());

  // a held sequence keeps its start time when more keys arrive before it
  EXPECT_TRUE(decoder.feed("\x1b", 0).empty());
  EXPECT_EQ(describe(keys_of(decoder.feed("[A\x1b", 40'000))), describe({keys::kUp}));
  EXPECT_EQ(*decoder.timeout_deadline_us(), 40'000 + KeyDecoder::kEscapeTimeoutUs);

  // Escape then an unfinished CSI that never completes: Escape, then as typed
  KeyDecoder cut;
  cut.feed("\x1b[", 0);
  cut.feed("", 0);
  EXPECT_TRUE(cut.holding());
  EXPECT_EQ(describe(keys_of(cut.expire(60'000))), describe({keys::kEscape, keys::printable('[')}));
  EXPECT_FALSE(cut.holding());
}

TEST(KeyDecoder, KittyEventsAndAnswers) {
  struct Case {
    const char* bytes;
    std::vector<Kind> kinds;
  };
  const Case kCases[] = {
      {"\x1b[57441u", {Kind::lone_modifier}},       // left Shift
      {"\x1b[57447u", {Kind::lone_modifier}},       // right Shift
      {"\x1b[57442;5u", {Kind::lone_modifier}},     // Ctrl
      {"\x1b[57441;2:3u", {}},                      // its release
      {"\x1b[97;1:3u", {}},                         // release of a
      {"\x1b[1;1:3A", {}},                          // release of Up
      {"\x1b[99;5u", {Kind::interrupt}},            // Ctrl-C under kitty
      {"\x03", {Kind::interrupt}},                  // Ctrl-C in raw mode
      {"\x1b[?0u", {Kind::kitty_flags}},            // answer to CSI ? u
      {"\x1b[?62;22c", {Kind::device_attributes}},  // DA1
      {"\x1b[?1;2c", {Kind::device_attributes}},
      {"\x1b[24;80R", {}},                                  // a position report is no F3
      {"\x1b_Gi=31;OK\x1b\\", {}},                          // the graphics query's answer, late
      {"\x1b_Gi=31;EINVAL:bad\x1b\\x", {Kind::key}},        // ... and a key after it
      {"\x1b[6;18;9t\x1b[4;450;720t", {}},                  // the cell and text area in pixels
      {"\x1b[I\x1b[O", {Kind::focus_in, Kind::focus_out}},  // focus reports, never keys
      {"\x1b[Ox\x1b[I", {Kind::focus_out, Kind::key, Kind::focus_in}},
      {"\x1b[2O", {}},    // no focus report: nothing
      {"\x1b[200~", {}},  // paste brackets
  };
  for (const Case& c : kCases) {
    KeyDecoder decoder;
    std::vector<Kind> kinds;
    for (const InputEvent& event : decoder.feed(c.bytes, 0)) kinds.push_back(event.kind);
    EXPECT_EQ(kinds, c.kinds) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyDecoder, GarbageNeverStallsTheDecoder) {
  KeyDecoder decoder;
  // a CSI broken off by a control byte, stray continuation bytes, an overlong
  // sequence: all dropped, what follows still decodes
  EXPECT_EQ(describe(keys_of(decoder.feed("\x1b[12\r", 0))), describe({keys::kEnter}));
  EXPECT_EQ(describe(keys_of(decoder.feed("\x80\xbfq", 0))), describe({keys::printable('q')}));
  const std::string overlong = "\x1b[" + std::string(100, '1');
  decoder.feed(overlong, 0);
  EXPECT_EQ(describe(keys_of(decoder.feed("1A", 0))), describe({keys::printable('1'), keys::printable('A')}));
  EXPECT_FALSE(decoder.holding());
}

}  // namespace
}  // namespace lumo
