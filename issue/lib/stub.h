#pragma once
// Stub files of the issue's outside programs: "LUMOSTUB ", the program
// name, CR LF, a text for people who look inside, then 1Ah.
#include <string>
#include <string_view>

namespace lumo::issue {

std::string stub_file(std::string_view program, std::string_view text_for_people);

}  // namespace lumo::issue
