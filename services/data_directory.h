#pragma once
// The data directory .\data that magview and textedition unpack the issue
// into and remove at their end. Neither program may remove or change files
// it did not put there, so a run claims only a directory it has just made
// itself, marks it, and removes nothing else; a directory named data that
// stands in the starting directory before a run is either provably a
// leftover of an earlier run of ours (then it is removed) or the run
// refuses to start.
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
// tells the reader why `program` does not start and which path to deal with.
std::optional<std::string> prepare_data_directory(const std::filesystem::path& start,
                                                  std::string_view program);

// A dk.exe in `start` that is a copy of the magazine's (a run cut off
// between the clean-up's copy of dk.exe and its del leaves one): the note
// that names it and says to delete it unless the reader put it there. The
// programs leave such a file alone, so they say so at start.
std::optional<std::string> stray_dk_copy_note(const std::filesystem::path& start,
                                              std::string_view program);

// What main() does before it takes the terminal: prepare_data_directory(),
// its refusal written to stderr (false: the program cannot start), and
// stray_dk_copy_note()'s note.
bool prepare_start(const std::filesystem::path& start, std::string_view program);

// Right after "md .\data": claims the directory as this run's when it is a
// fresh, empty directory, keeping descriptors of it and of `start` for the
// removal, and writes the marker (this process's id and the files the
// unpack will put there: the archive's entries and the copy data.exe).
// False when there is no such directory (md could not make it) or the
// marker cannot be written (the empty directory is removed again).
bool claim_data_directory(const std::filesystem::path& start);

// True when `dir` is the directory this run claimed.
bool is_own_data_directory(const std::filesystem::path& dir);

// Removes the directory this run claimed, with everything in it, the marker
// last, so a removal cut short still leaves a directory recognised as ours;
// and the clean-up's copy of dk.exe, should the run have been cut off
// before its del (see prepare_clean_up).
// Async-signal-safe (descriptors and names prepared by the claim, no
// allocation), so the signal path can run it. True when no directory of
// this run remains.
bool remove_own_data_directory();

// The unpack both programs start with, from the starting directory: makes
// and claims .\data, unpacks data.dat into it and leaves it current. When
// no data directory of its own can be made (a read-only directory, a full
// disk), no further line runs: the message is printed and the program ends
// with exit code 1.
void unpack_issue(Runtime& rt, std::string_view program);

// Why the unpack left no issue files, said to the reader after the
// clean-up ("data.dat could not be unpacked: ..."), or nothing.
std::optional<std::string> unpack_problem();

// Before the clean-up's command lines ("cd ..", the copy of dk.exe into
// the starting directory, "dk", "del dk.exe"), which act outside the data
// directory: true when they may run as written, that is when the current
// directory is this run's data directory and no dk.exe stands in the
// starting directory (the copy would overwrite the reader's file and the
// del remove it). A dk.exe in the starting directory is then this run's
// copy until remove_own_data_directory(), which removes it if the del has
// not. Otherwise this run's data directory is removed here, the starting
// directory made current, and the caller leaves the lines out.
bool prepare_clean_up(Runtime& rt);

// The programs' own check: on a refusal the message is printed on the
// screen and the program ends with exit code 1. main() has made the same
// check before taking the terminal; this one holds for every other way a
// run starts (tests, tools), so it stays.
void refuse_foreign_data_directory(Runtime& rt, std::string_view program);

}  // namespace lumo
