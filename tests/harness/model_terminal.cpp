/*
 * Feeds a renderer's bytes to libvterm and reads its screen back as text, cells and colours.
 * feed() drives the parser, and the queries then fetch cells from the screen that results, while a
 * callback keeps the cursor's visibility. Colours are read in three ways: strictly for one mode,
 * leniently in whatever form they came, and as RGB. difference() uses the strict reading to hold
 * the terminal against a Display cell by cell.
 */
#include "tests/harness/model_terminal.h"

#include <vterm.h>

#include <optional>
#include <sstream>
#include <utility>

#include "platform/cp437.h"
#include "platform/host_shared/exit_guard.h"

namespace lumo::test {

// A named struct rather than a free function, because ModelTerminal makes it a friend so that the
// callback can set the private cursor_visible_.
struct ModelTerminalCallbacks {
  static int set_property(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<ModelTerminal*>(user)->cursor_visible_ = value->boolean != 0;
    return 1;
  }
};

namespace {

// libvterm matches the entries by position and keeps a pointer to the table, so the order must
// stay that of its struct and the table must outlive the terminals.
const VTermScreenCallbacks kCallbacks = {
    nullptr,                                 // damage
    nullptr,                                 // moverect
    nullptr,                                 // movecursor
    ModelTerminalCallbacks::set_property,    // settermprop
    nullptr,                                 // bell
    nullptr,                                 // resize
    nullptr,                                 // sb_pushline
    nullptr,                                 // sb_popline
};

// The PC colour a terminal colour stands for in `mode`; nothing when the
// renderer would never have asked for it (a default colour, an index
// outside the mode, RGB where the mode has no RGB).
std::optional<int> pc_colour(const VTermColor& colour, ColourMode mode, bool foreground) {
  // Defaults are tested first: libvterm marks them with a flag on a colour that also carries an
  // index or RGB value, which would otherwise pass for a colour that was asked for.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return std::nullopt;
  if (VTERM_COLOR_IS_RGB(&colour)) {
    if (mode != ColourMode::truecolor) return std::nullopt;
    return vga_from_rgb(Rgb{colour.rgb.red, colour.rgb.green, colour.rgb.blue});
  }
  const int index = colour.indexed.idx;
  switch (mode) {
    case ColourMode::plain16:
      if (index >= 16) return std::nullopt;
      // Bit 3 is brightness in both orders and the lower three bits are reordered: index 9 is
      // bright red, SGR red is 1 and PC red 4, so the result is 8 | 4 = 12.
      return (index & 8) | vga_from_sgr_order(index & 7);
    case ColourMode::indexed256: return vga_from_xterm256(index);
    case ColourMode::truecolor: return std::nullopt;
  }
  return std::nullopt;
}

// The PC colour a terminal colour stands for in whatever mode it was given.
int pc_colour(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_RGB(&colour))
    return vga_from_rgb(Rgb{colour.rgb.red, colour.rgb.green, colour.rgb.blue}).value_or(-2);
  const int index = colour.indexed.idx;
  // Unlike the strict reading, this takes the first 16 indexes in SGR order whatever the mode, and
  // leaves the palette lookup to the indexes from 16 on.
  if (index < 16) return (index & 8) | vga_from_sgr_order(index & 7);
  return vga_from_xterm256(index).value_or(-2);
}

std::string colour_name(const std::optional<int>& colour) {
  return colour ? std::to_string(*colour) : std::string("none");
}

std::string glyph_name(char32_t glyph) {
  std::string out = "'";
  append_utf8(out, glyph);
  return out + "'";
}

}  // namespace

ModelTerminal::ModelTerminal(int cols, int rows) : cols_(cols), rows_(rows) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // The order matters: libvterm refuses the switch to the alternate screen unless it was enabled,
  // and the callbacks must be in place before the enter sequence is fed, or a change of the
  // cursor's visibility would be missed.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_reset(screen_, 1);
  feed(exit_guard::kEnterSequence);
}

ModelTerminal::~ModelTerminal() { vterm_free(vt_); }

// libvterm keeps its parser state between calls, so a sequence may be split over two feeds.
void ModelTerminal::feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

namespace {

// Default colours are taken as PC colour 7 on 0, so that each cell has a definite RGB value to
// compare.
Rgb rgb_of_colour(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return vga_rgb(foreground ? 7 : 0);
  }
  if (VTERM_COLOR_IS_RGB(&colour)) return Rgb{colour.rgb.red, colour.rgb.green, colour.rgb.blue};
  const int index = colour.indexed.idx;
  if (index < 16) return vga_rgb(vga_from_sgr_order(index & 7) + (index & 8));
  if (index >= 232) {
    // The grey ramp: index 232 gives 8 and index 255 gives 8 + 10 * 23 = 238.
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return Rgb{grey, grey, grey};
  }
  constexpr std::uint8_t kLevels[6] = {0, 95, 135, 175, 215, 255};
  // The cube counts 36 to a step of red, 6 of green and 1 of blue: index 208 is 192 in the cube,
  // levels 5, 2 and 0, so (255, 135, 0).
  const int cube = index - 16;
  return Rgb{kLevels[cube / 36], kLevels[cube / 6 % 6], kLevels[cube % 6]};
}

}  // namespace

ModelTerminal::RgbCell ModelTerminal::rgb_cell(int row, int col) const {
  VTermScreenCell shown;
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &shown);
  RgbCell out;
  for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && shown.chars[k] != 0; ++k) append_utf8(out.glyph, shown.chars[k]);
  if (out.glyph.empty()) out.glyph = " ";
  out.fg = rgb_of_colour(shown.fg, true);
  out.bg = rgb_of_colour(shown.bg, false);
  // Swapped after the defaults are resolved, so a reversed default cell comes out as colour 0 on
  // 7.
  if (shown.attrs.reverse != 0) std::swap(out.fg, out.bg);
  return out;
}

// cols_ and rows_ bound the loops over the screen and must change together with libvterm's size,
// which takes the rows first.
void ModelTerminal::resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  vterm_set_size(vt_, rows, cols);
}

std::string ModelTerminal::row_text(int row) const {
  std::string out;
  for (int col = 0; col < cols_; ++col) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
    for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k] != 0; ++k) {
      // The second column of a wide character holds -1 instead of a character. Skipping it, with
      // no blank added either, leaves the wide character in the text once.
      if (cell.chars[k] != static_cast<std::uint32_t>(-1)) append_utf8(out, cell.chars[k]);
    }
    if (cell.chars[0] == 0) out += ' ';
  }
  // For an empty row find_last_not_of() gives npos, and npos + 1 wraps to 0, so the result is an
  // empty string.
  return out.substr(0, out.find_last_not_of(' ') + 1);
}

TermCell ModelTerminal::cell(int row, int col) const {
  VTermScreenCell shown;
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &shown);
  TermCell out;
  // A cell without characters keeps the blank that TermCell starts with.
  if (shown.chars[0] != 0) {
    out.glyph.clear();
    for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && shown.chars[k] != 0; ++k) append_utf8(out.glyph, shown.chars[k]);
  }
  out.fg = pc_colour(shown.fg, true);
  out.bg = pc_colour(shown.bg, false);
  out.blink = shown.attrs.blink != 0;
  out.bold = shown.attrs.bold != 0;
  return out;
}

int ModelTerminal::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row;
}

int ModelTerminal::cursor_col() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col;
}

std::string ModelTerminal::difference(const Display& display, ColourMode mode, bool blink_lit, int off_row,
                                      int off_col) const {
  std::ostringstream out;
  int differences = 0;
  auto differ = [&](int row, int col, const std::string& what) {
    // The first five differences are spelled out and the rest counted, for the total at the end.
    if (differences++ < 5) out << "row " << row + 1 << " col " << col + 1 << ": " << what << "\n";
  };
  const bool blink = display.blink_enabled();
  for (int row = 0; row < rows_; ++row) {
    for (int col = 0; col < cols_; ++col) {
      VTermScreenCell shown;
      vterm_screen_get_cell(screen_, VTermPos{row, col}, &shown);
      const char32_t glyph = shown.chars[0] == 0 ? U' ' : static_cast<char32_t>(shown.chars[0]);
      const int r = row - off_row;
      const int c = col - off_col;
      // The display's own coordinates count from 0 here and from 1 in at(): with off_row 2,
      // terminal row 3 is r = 1 and at(2, ...). Around the display nothing but blanks may stand.
      if (r < 0 || r >= Display::kRows || c < 0 || c >= Display::kCols) {
        if (glyph != U' ') differ(row, col, "outside the screen: " + glyph_name(glyph));
        continue;
      }
      const Cell& cell = display.at(r + 1, c + 1);
      const char32_t want = cell.ch == 0x00 || cell.ch == 0xFF ? U' ' : cp437_to_unicode(cell.ch);
      int want_fg = cell.attr & 0x0F;
      // With blinking on, bit 7 means blink and the background has three bits; otherwise it is the
      // background's brightness. Attribute 0x9E is 14 on 1 blinking, or 14 on 9.
      const int want_bg = (cell.attr >> 4) & (blink ? 0x07 : 0x0F);
      // In the dark phase the text is expected in its background's colour, but the glyph itself
      // must still be there.
      if (blink && (cell.attr & 0x80) != 0 && !blink_lit) want_fg = want_bg;
      // A second character in the cell would be a combining mark, which is wrong even when the
      // first one matches.
      if (glyph != want || shown.chars[1] != 0) differ(row, col, glyph_name(glyph) + " for " + glyph_name(want));
      if (shown.width != 1) differ(row, col, glyph_name(glyph) + " is " + std::to_string(shown.width) + " wide");
      const std::optional<int> fg = pc_colour(shown.fg, mode, true);
      const std::optional<int> bg = pc_colour(shown.bg, mode, false);
      // An empty optional equals no number, so a colour the mode cannot have asked for counts as a
      // difference.
      if (fg != want_fg || bg != want_bg) {
        differ(row, col,
               "colours " + colour_name(fg) + " on " + colour_name(bg) + " for " + std::to_string(want_fg) +
                   " on " + std::to_string(want_bg));
      }
      const VTermScreenCellAttrs& a = shown.attrs;
      if (a.bold || a.underline || a.italic || a.blink || a.reverse || a.strike || a.font != 0) {
        differ(row, col, "an attribute beside the colours");
      }
    }
  }
  const int want_row = display.cursor_row() - 1 + off_row;
  const int want_col = display.cursor_col() - 1 + off_col;
  if (cursor_row() != want_row || cursor_col() != want_col) {
    ++differences;
    out << "cursor at " << cursor_row() + 1 << "," << cursor_col() + 1 << " for " << want_row + 1 << ","
        << want_col + 1 << "\n";
  }
  if (!cursor_visible_) {
    ++differences;
    out << "cursor hidden\n";
  }
  if (differences > 5) out << "(" << differences << " differences)\n";
  return out.str();
}

}  // namespace lumo::test
