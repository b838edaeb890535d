/*
 * Turns a word from LUMO_PIXELS or --pixels into a choice, and the terminal's answers into a cell
 * size, then joins both with the multiplexer check into one drawing mode. Apart from reading that
 * variable, the functions work on their arguments alone, so the answers must be gathered before a
 * mode is chosen.
 */
#include "platform/terminal/pixel_mode.h"

#include <cstdlib>

#include "platform/program_options.h"

namespace lumo {

std::optional<PixelChoice> pixel_choice_from(std::string_view word) {
  if (word == "auto") return PixelChoice::automatic;
  if (word == "kitty") return PixelChoice::kitty;
  if (word == "sixel") return PixelChoice::sixel;
  if (word == "off") return PixelChoice::off;
  return std::nullopt;
}

PixelChoice pixel_choice_from_environment(const char* value) {
  if (value == nullptr) return PixelChoice::automatic;
  return pixel_choice_from(value).value_or(PixelChoice::automatic);
}

std::string_view pixel_mode_name(PixelMode mode) {
  switch (mode) {
    case PixelMode::kitty: return "kitty";
    case PixelMode::sixel: return "sixel";
    case PixelMode::text: break;
  }
  return "text";
}

void add_pixels_option(ProgramOptions& options, PixelChoice& choice) {
  // Set before the option is registered, so a --pixels word parsed later overrides the variable.
  // The callback keeps a reference: choice must outlive the parsing.
  choice = pixel_choice_from_environment(std::getenv("LUMO_PIXELS"));
  options.value("--pixels", "MODE",
                "auto, kitty, sixel or off: the VGA picture in the terminal through the kitty graphics "
                "protocol or sixel, or text cells (off); auto asks the terminal, and keeps text cells "
                "inside tmux or screen (also LUMO_PIXELS=MODE)",
                [&choice](const std::string& word) {
                  const auto chosen = pixel_choice_from(word);
                  // An unknown word leaves choice as it was and returns false.
                  if (chosen) choice = *chosen;
                  return chosen.has_value();
                });
}

CellPixels cell_pixels_of(const TerminalAnswers& answers, CellPixels winsize_pixels, int cols, int rows) {
  if (answers.cell.known()) return answers.cell;
  if (cols <= 0 || rows <= 0) return {};
  for (const CellPixels area : {answers.text_area, winsize_pixels}) {
    // Whole-number division drops the remainder: 1283x805 over 80x25 gives 16x32. An area with a
    // side of 0, or smaller than the grid, gives a 0 and the next source is tried.
    const CellPixels cell{area.width / cols, area.height / rows};
    if (cell.known()) return cell;
  }
  return {};
}

bool inside_multiplexer(const char* term, const char* tmux, const char* sty) {
  // A variable set to an empty string counts as unset.
  if ((tmux != nullptr && *tmux != '\0') || (sty != nullptr && *sty != '\0')) return true;
  if (term == nullptr) return false;
  const std::string_view name = term;
  return name.starts_with("screen") || name.starts_with("tmux");
}

PixelMode choose_pixel_mode(PixelChoice choice, const TerminalAnswers& answers, CellPixels cell, bool multiplexer) {
  if (!cell.known()) return PixelMode::text;
  switch (choice) {
    case PixelChoice::off: return PixelMode::text;
    case PixelChoice::kitty: return PixelMode::kitty;
    case PixelChoice::sixel: return PixelMode::sixel;
    case PixelChoice::automatic: break;
  }
  // Only automatic gets here; the forced choices have returned above.
  if (multiplexer || !answers.replied) return PixelMode::text;
  if (answers.kitty_graphics) return PixelMode::kitty;
  if (answers.sixel) return PixelMode::sixel;
  return PixelMode::text;
}

}  // namespace lumo
