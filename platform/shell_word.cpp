/*
 * Quotes a word unless it is made of plain characters alone; an empty word becomes '', or it would
 * vanish from the command.
 */
#include "platform/shell_word.h"

#include <algorithm>
#include <cctype>

namespace lumo {

std::string shell_word(const std::string& text) {
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '+';
  });
  if (plain) return text;
  std::string out = "'";
  // Closes the quotes, adds an escaped quote and opens them again.
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace lumo
