#pragma once
#include <filesystem>

namespace lumo::test {

std::filesystem::path source_dir();  // the checkout
std::filesystem::path build_dir();   // build/, with magview, dosrun, magazine/ ...

}  // namespace lumo::test
