#pragma once
// Helpers of the issue tests: the built issue, its archive, tools run in a shell.
#include <filesystem>
#include <map>
#include <string>

#include "tests/harness/shell.h"

namespace lumo::test {

std::filesystem::path issue_stage();  // build/issue/files: what the generators wrote
std::string read_bytes(const std::filesystem::path& file);
void write_bytes(const std::filesystem::path& file, const std::string& bytes);

// The archive's entries, unpacked with libarchive: stored name to contents.
// Empty when the archive cannot be read.
std::map<std::string, std::string> unpack_archive(const std::filesystem::path& archive);

// A DOS lookup: the entry whose name matches without regard to case.
const std::string* find_dos_name(const std::map<std::string, std::string>& entries, const std::string& name);

// stdout and stderr together.
using ToolRun = ShellRun;
ToolRun run_tool(const std::string& command_line);

}  // namespace lumo::test
