#pragma once
// Whether the terminal shows direct (24-bit) colour, as it answers when
// asked: a direct colour is set, DECRQSS asks what SGR now holds (a terminal
// that has direct colour gives the colour back), and XTGETTCAP asks for the
// "RGB" capability. COLORTERM is only the hint for a terminal that answers
// neither (tmux, the Linux console). Pure: the host sends the question and
// hands over the answers its key decoder found.
#include <string_view>
#include <vector>

#include "platform/terminal/colours.h"

namespace lumo {

// Sent before the DA1 question, whose answer ends the wait for these. The
// pen is reset after it.
inline constexpr std::string_view kDirectColourQuestion = "\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1bP+q524742\x1b\\\x1b[0m";

enum class DirectColour {
  unknown,  // no answer that tells
  yes,
  no,  // the SGR given back holds another colour: the terminal dropped or rounded it
};

// One status string's body as the key decoder gives it ("1$r0;48:2::1:2:3m",
// "1+r524742", "0$r" ...).
DirectColour direct_colour_answer(std::string_view status_string);
// All the answers: a yes of either question wins, then a no.
DirectColour direct_colour_of(const std::vector<std::string_view>& status_strings);

// The colours to send: direct where the terminal said so (or, when it did not
// tell, where COLORTERM says "truecolor" or "24bit"), else the 256-colour
// palette, or the 16 colours on the Linux console (TERM=linux).
ColourMode colour_mode_of(const char* term, const char* colorterm, DirectColour answered);

}  // namespace lumo
