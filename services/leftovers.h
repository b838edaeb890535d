#pragma once
// What a start finds: a directory named data that stands in the starting
// directory before a run is either provably a leftover of an earlier run of
// ours (then it is removed) or the run refuses to start, with a text that
// says why and which path to deal with.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumo {

// Before anything else: the refusal for a starting directory whose path no
// system call takes (longer than PATH_MAX), or nothing.
std::optional<std::string> path_too_long(const std::filesystem::path& start, std::string_view program);

// Before the unpack: nothing when no entry named data (any case) stands in
// `start`, or when the one there was left by an earlier run of ours that is
// no longer running (it is removed first). Otherwise the message that
// tells the reader why `program` does not start and which path to deal with.
std::optional<std::string> prepare_data_directory(const std::filesystem::path& start, std::string_view program);

// A dk.exe in `start` that is a copy of the magazine's (a run cut off
// between the clean-up's copy of dk.exe and its del leaves one): the note
// that names it and says to delete it unless the reader put it there. The
// programs leave such a file alone, so they say so at start.
std::optional<std::string> stray_dk_copy_note(const std::filesystem::path& start, std::string_view program);

// What main() does before it takes the terminal: prepare_data_directory(),
// its refusal written to stderr (false: the program cannot start), and
// stray_dk_copy_note()'s note.
bool prepare_start(const std::filesystem::path& start, std::string_view program);

// Why no data directory of its own could be made in `start`.
enum class CannotMake { read_only, disk_full, read_only_or_full, another_run };
std::string cannot_make_message(std::string_view program, const std::filesystem::path& start, CannotMake why);

// Which of those keeps a directory from being made in `start`, as far as
// the file system tells (another_run is for the caller to know).
CannotMake why_unwritable(const std::filesystem::path& start);

}  // namespace lumo
