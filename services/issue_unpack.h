#pragma once
// The command lines both programs unpack the issue with and clean up after
// it, kept to the run's own data directory (see data_directory.h).
#include <optional>
#include <string>
#include <string_view>

namespace lumo {

class Runtime;

// The unpack both programs start with, from the starting directory: makes
// and claims .\data, unpacks data.dat into it and leaves it current. When
// no data directory of its own can be made (a read-only directory, a full
// disk, another run that has just made it), no further line runs: the
// message is printed and the program ends with exit code 1.
void unpack_issue(Runtime& rt, std::string_view program);

// Why the unpack left no issue files, said to the reader after the
// clean-up ("data.dat could not be unpacked: ..."), or nothing.
std::optional<std::string> unpack_problem(const Runtime& rt);

// Before the clean-up's command lines ("cd ..", the copy of dk.exe into
// the starting directory, "dk", "del dk.exe"), which act outside the data
// directory: true when they may run as written, that is when the current
// directory is this run's data directory and no dk.exe stands in the
// starting directory (the copy would overwrite the reader's file and the
// del remove it). A dk.exe in the starting directory is then this run's
// copy until the data directory's removal, which removes it if the del has
// not. Otherwise this run's data directory is removed here, the starting
// directory made current, and the caller leaves the lines out.
bool prepare_clean_up(Runtime& rt);

// The programs' own check: on a refusal the message is printed on the
// screen and the program ends with exit code 1. main() has made the same
// check before taking the terminal; this one holds for every other way a
// run starts (tests, tools), so it stays.
void refuse_foreign_data_directory(Runtime& rt, std::string_view program);

}  // namespace lumo
