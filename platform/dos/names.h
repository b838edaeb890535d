#pragma once
// DOS file names on the host: case-insensitive lookup, 8.3 wildcards, the
// NUL device, and the split of a DOS path into its parts.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::dos_names {

std::string upper(std::string_view text);
bool iequals(std::string_view a, std::string_view b);

// A DOS path: "C:" dropped (there is one drive), backslashes and slashes
// both separate parts, a leading one means the root.
struct DosPath {
  bool drive = false;  // "C:" was given
  bool absolute = false;
  std::vector<std::string> parts;
};
DosPath split_path(std::string_view dos_name);

// The directory part of a DOS name (with its trailing backslash) and the last part.
struct DirAndName {
  std::string dir;
  std::string name;
};
DirAndName split_last(std::string_view dos_name);

bool has_wildcard(std::string_view name);

// The 11 characters of a name as DOS holds it: 8 + 3, upper-cased, padded
// with blanks. In a pattern, "*" fills the rest of its field with "?".
using Fcb = std::array<char, 11>;
Fcb to_fcb(std::string_view name);
// "?" matches any character, the padding included (so "bv.*" matches "BV").
bool matches(std::string_view pattern, std::string_view host_name);

// DOS knows a device by the 8-character name part, wherever it stands:
// "nul", "NUL:", "nul.txt" and "x\nul" all name NUL.
bool is_nul_device(std::string_view dos_name);

// True when every byte of a stored name (an archive entry's) is one a DOS
// name can hold here: printable ASCII. Control bytes (a line feed) and the
// bytes of UTF-8 or another character set are not.
bool can_hold(std::string_view stored);

// The entry of dir whose name equals name without regard to case (an exact
// match first), if any. "." and "..", and names with a NUL byte or a
// separator never match.
std::optional<std::filesystem::path> find_entry(const std::filesystem::path& dir,
                                                std::string_view name);

// The entries of dir (files and directories) that a wildcard pattern matches,
// sorted by name.
std::vector<std::filesystem::path> matching_entries(const std::filesystem::path& dir,
                                                    std::string_view pattern);

}  // namespace lumo::dos_names
