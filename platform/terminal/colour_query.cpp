#include "platform/terminal/colour_query.h"

#include <regex>
#include <string>

namespace lumo {

DirectColour direct_colour_answer(std::string_view status_string) {
  // Terminals differ on which of 0 and 1 means valid: the SGR given back tells.
  if (status_string.size() >= 3 && status_string.substr(1, 2) == "$r") {
    // The background as set, in either spelling (48:2::1:2:3 or 48;2;1;2;3).
    static const std::regex kSet("(^|[;:])48[:;]2[:;]+1[:;]2[:;]3([;:m]|$)");
    const std::string sgr(status_string.substr(3));
    if (std::regex_search(sgr, kSet)) return DirectColour::yes;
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
