#pragma once
// A word as a shell reads it back, for the commands the programs and tools
// print for the reader to run: plain when it holds only safe characters,
// else in single quotes.
#include <string>

namespace lumo {

std::string shell_word(const std::string& text);

}  // namespace lumo
