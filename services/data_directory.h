#pragma once
// The data directory .\data that magview and textedition unpack the issue
// into and remove at their end. Neither program may remove or change files
// it did not put there, so a run marks the directory it creates, and a
// directory named data that stands in the starting directory before a run
// is either provably a leftover of an earlier run of ours (then it is
// removed) or the run refuses to start.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumo {

class Runtime;

// The marker file a run writes into the data directory it created.
inline constexpr std::string_view kRunMarkerName = ".lumo-run";

// Before the unpack: nothing when no entry named data (any case) stands in
// `start`, or when the one there was left by an earlier run of ours that is
// no longer running (it is removed first). Otherwise the message that
// tells the reader why `program` does not start and what to do.
std::optional<std::string> prepare_data_directory(const std::filesystem::path& start,
                                                  std::string_view program);

// Right after "md .\data" created the directory: writes the marker with
// this process's id and the list of files the unpack will put there (the
// archive's entries and the copy data.exe). Does nothing when the
// directory is missing or not empty, so nobody else's directory is marked.
void mark_data_directory(const std::filesystem::path& start);

// Removes the data directory below `start` when this process made it (on an
// interrupt, or when the clean-up's own commands could not remove it).
// Returns true when it removed one.
bool remove_own_data_directory(const std::filesystem::path& start);

// The unpack both programs start with, from the starting directory: makes
// and marks .\data, unpacks data.dat into it and leaves it current.
void unpack_issue(Runtime& rt);

// The programs' own check: on a refusal the message is printed on the
// screen and the program ends with exit code 1. main() has made the same
// check before taking the terminal; this one holds for every other way a
// run starts (tests, tools), so it stays.
void refuse_foreign_data_directory(Runtime& rt, std::string_view program);

}  // namespace lumo
