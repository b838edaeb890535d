#include "platform/terminal/colour_query.h"

namespace lumo {
namespace {

bool separator(char c) { return c == ';' || c == ':'; }

// Whether the SGR holds the background as set, in either spelling
// (48:2::1:2:3 or 48;2;1;2;3): a parameter 48, one separator, 2, one or more
// (an empty colour space), then 1, 2 and 3 one separator apart, and the
// parameter's end.
bool sets_the_background(std::string_view sgr) {
  for (std::size_t at = sgr.find("48"); at != std::string_view::npos; at = sgr.find("48", at + 1)) {
    if (at > 0 && !separator(sgr[at - 1])) continue;
    std::string_view rest = sgr.substr(at + 2);
    bool matches = true;
    for (const char digit : {'2', '1', '2', '3'}) {
      std::size_t separators = 0;
      while (separators < rest.size() && separator(rest[separators])) ++separators;
      const bool counted = digit == '1' ? separators >= 1 : separators == 1;
      if (!counted || separators == rest.size() || rest[separators] != digit) {
        matches = false;
        break;
      }
      rest.remove_prefix(separators + 1);
    }
    if (matches && (rest.empty() || separator(rest[0]) || rest[0] == 'm')) return true;
  }
  return false;
}

}  // namespace

DirectColour direct_colour_answer(std::string_view status_string) {
  // Terminals differ on which of 0 and 1 means valid: the SGR given back tells.
  if (status_string.size() >= 3 && status_string.substr(1, 2) == "$r") {
    const std::string_view sgr = status_string.substr(3);
    if (sets_the_background(sgr)) return DirectColour::yes;
    return sgr.ends_with('m') ? DirectColour::no : DirectColour::unknown;
  }
  if (status_string.starts_with("1+r524742")) return DirectColour::yes;  // "RGB", hex-coded
  return DirectColour::unknown;  // an invalid question ("0$r", "0+r..."): it does not tell
}

DirectColour direct_colour_of(const std::vector<std::string_view>& status_strings) {
  DirectColour result = DirectColour::unknown;
  for (const std::string_view answer : status_strings) {
    const DirectColour said = direct_colour_answer(answer);
    if (said == DirectColour::yes) return said;
    if (said == DirectColour::no) result = said;
  }
  return result;
}

ColourMode colour_mode_of(const char* term, const char* colorterm, DirectColour answered) {
  if (answered == DirectColour::yes) return ColourMode::truecolor;
  const ColourMode hinted = colour_mode_from_environment(term, colorterm);
  if (answered == DirectColour::no && hinted == ColourMode::truecolor) return ColourMode::indexed256;
  return hinted;
}

}  // namespace lumo
