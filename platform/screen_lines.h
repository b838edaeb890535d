#pragma once
// The screen as lines of text, for hosts that show it beside the picture
// (the page's text for screen readers and copying): each row's glyphs as
// Unicode, and which rows hold a highlight bar.
#include <string>

#include "platform/display.h"

namespace lumo {

// The row's glyphs as UTF-8, trailing blanks left out.
std::string screen_line(const Display& display, int row);

// True when the row holds a bar and nothing else: one run of text on a
// background other than black, the rest of the row blank on black (a menu's
// highlighted entry; not a band across the row, nor colour within art).
bool row_has_bar(const Display& display, int row);

}  // namespace lumo
