#pragma once
// Where the sample issue lies when magview is started somewhere without an
// issue: installed, beside the program's prefix (share/.../magazine); in a
// build tree, build/magazine.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumo {

// True when `dir` holds data.dat (in any case, as DOS names go).
bool has_issue_archive(const std::filesystem::path& dir);

// The directory holding the sample issue's data.dat, found from where the
// running program lies; nothing when there is none.
std::optional<std::filesystem::path> sample_issue_dir();

// What `program` says when started in `dir` without data.dat: where the
// sample issue is and the commands that copy it and start it there.
std::string no_issue_message(std::string_view program, const std::filesystem::path& dir);

// The reader's own magazine directory below `home` (magview --home, the
// desktop launcher): ~/lumo-magazine, made from the sample issue in
// `sample` the first time (kvx.com, then data.dat, each copied whole under
// a temporary name), used as it stands afterwards. The reason when it
// cannot be had.
struct HomeMagazine {
  std::optional<std::filesystem::path> dir;
  std::string problem;
};
HomeMagazine home_magazine(const std::filesystem::path& home, const std::optional<std::filesystem::path>& sample);

}  // namespace lumo
