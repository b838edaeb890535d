#pragma once
// Every entry below a directory with its contents, to show that a run
// changed nothing there: files by their bytes, links by their targets'
// names (never followed), directories as "(dir)".
#include <filesystem>
#include <map>
#include <string>

namespace lumo::test {

std::map<std::string, std::string> snapshot(const std::filesystem::path& dir);

}  // namespace lumo::test
