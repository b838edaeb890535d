#pragma once
// Which way the terminal host draws: the VGA picture through the kitty
// graphics protocol, through sixel, or text cells. Decided from what the
// terminal answered at start (terminal_query.h), never from its name;
// TERM and the multiplexers' variables only keep auto from sending images
// that tmux or screen would not pass on.
#include <optional>
#include <string_view>

#include "platform/terminal/pixel_image.h"

namespace lumo {

class ProgramOptions;

enum class PixelMode { text, kitty, sixel };
// What the reader asked for: --pixels=auto|kitty|sixel|off, or LUMO_PIXELS.
enum class PixelChoice { automatic, kitty, sixel, off };

std::optional<PixelChoice> pixel_choice_from(std::string_view word);
// LUMO_PIXELS when it holds one of the four words, else automatic.
PixelChoice pixel_choice_from_environment(const char* value);
std::string_view pixel_mode_name(PixelMode mode);
// The --pixels option of the programs that draw in the terminal; choice
// starts from LUMO_PIXELS.
void add_pixels_option(ProgramOptions& options, PixelChoice& choice);

// What the terminal told about itself within the query's time-out.
struct TerminalAnswers {
  bool replied = false;          // the device attributes (DA1) came back
  bool sixel = false;            // DA1 lists 4
  bool kitty_graphics = false;   // the graphics query was answered OK
  bool kitty_animation = false;  // and a frame added to an image too
  bool kitty_keyboard = false;   // CSI ? u was answered
  CellPixels cell;               // CSI 16 t: the cell in pixels
  CellPixels text_area;          // CSI 14 t: the text area in pixels
};

// The cell size in pixels: the terminal's answer to CSI 16 t, else its text
// area (CSI 14 t) over cols x rows, else TIOCGWINSZ's pixel fields (given
// here as a text area) over the same; unknown when none is there.
CellPixels cell_pixels_of(const TerminalAnswers& answers, CellPixels winsize_pixels, int cols, int rows);

// Inside tmux or GNU screen (TMUX or STY set, or TERM screen* or tmux*),
// which pass neither sixel nor kitty images on by default.
bool inside_multiplexer(const char* term, const char* tmux, const char* sty);

// auto: kitty where the graphics query was answered, else sixel where DA1
// lists 4, else text, and text inside a multiplexer. A forced protocol is
// used whether or not the terminal owned up to it. Pixels need the cell
// size: without it, text.
PixelMode choose_pixel_mode(PixelChoice choice, const TerminalAnswers& answers, CellPixels cell, bool multiplexer);

}  // namespace lumo
