#pragma once
// Stub files of the issue's outside programs, as the machine's loader
// reads them: "LUMOSTUB ", the program name, CR LF, a text for people, 1Ah.
#include <string>
#include <string_view>

namespace lumo::issue {

std::string stub_file(std::string_view program);

}  // namespace lumo::issue
