#pragma once
// The program loader: finds an outside program in the current directory and
// runs the native program its stub file names.
#include <string_view>

namespace lumo {

class Machine;
class Output;

// word: the command as typed ("data.exe", "kvx.com", "fon"); tail: the rest.
void run_outside_program(Machine& machine, std::string_view word, std::string_view tail,
                         Output& out);

}  // namespace lumo
