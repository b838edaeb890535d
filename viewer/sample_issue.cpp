/*
 * Finds the sample issue from the place of the running executable, words the message for a start
 * without an issue, and sets up the reader's magazine directory. The message looks the sample up
 * through sample_issue_dir, while home_magazine is handed its path by the caller. A lookup that
 * finds nothing gives an empty optional.
 */
#include "viewer/sample_issue.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/shell_word.h"

#ifndef LUMO_SAMPLE_ISSUE_DIR
#define LUMO_SAMPLE_ISSUE_DIR "share/lumo-magazine/magazine"
#endif

namespace fs = std::filesystem;

namespace lumo {
namespace {

std::optional<fs::path> own_directory() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return exe.parent_path();
}

constexpr char kHomeMagazine[] = "lumo-magazine";

}  // namespace

// A directory that is missing or cannot be opened gives no entries, so the answer is false.
// DATA.DAT matches too, but a directory of that name does not.
bool has_issue_archive(const fs::path& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == "data.dat" && entry.is_regular_file(ec)) return true;
  }
  return false;
}

std::optional<fs::path> sample_issue_dir() {
  const auto own = own_directory();
  if (!own) return std::nullopt;
  // With the default setting, a program in /usr/bin tries /usr/bin/../share/lumo-magazine/magazine
  // first, returned as /usr/share/lumo-magazine/magazine, then /usr/bin/magazine.
  for (const fs::path& candidate : {*own / ".." / LUMO_SAMPLE_ISSUE_DIR, *own / "magazine"}) {
    std::error_code ec;
    if (fs::is_regular_file(candidate / "data.dat", ec)) return fs::weakly_canonical(candidate, ec);
  }
  return std::nullopt;
}

std::string no_issue_message(std::string_view program, const fs::path& dir) {
  std::string text = std::string(program) + ": there is no data.dat in " + dir.string() +
                     "\n" + std::string(program) +
                     " starts in a magazine directory, one that holds the issue archive data.dat.\n";
  if (const auto sample = sample_issue_dir()) {
    text += "The sample issue is in " + sample->string() + ". Copy it and start it there:\n";
    const std::string from = shell_word(sample->string());
    // Kept out of shell_word, since the shell does not expand a quoted tilde.
    const std::string dir_word = std::string("~/") + kHomeMagazine;
    text += "  mkdir -p " + dir_word + " && cp " + from + "/data.dat " + from + "/kvx.com " + dir_word + "/\n";
    // The command follows a cd, so it needs the program's full path; the bare name is the
    // fallback.
    const auto own = own_directory();
    const std::string command = own ? shell_word((*own / program).string()) : std::string(program);
    text += "  cd " + dir_word + " && " + command + "\n";
  }
  return text;
}

HomeMagazine home_magazine(const fs::path& home, const std::optional<fs::path>& sample) {
  std::error_code ec;
  const fs::path dir = home / kHomeMagazine;
  // An archive already there ends the work, even without a sample, so the reader's files are not
  // overwritten.
  if (has_issue_archive(dir)) return {dir, ""};
  if (!sample) return {std::nullopt, "no sample issue to make " + dir.string() + " from"};
  fs::create_directories(dir, ec);
  // data.dat last: a directory made halfway holds none and is made again.
  for (const char* name : {"kvx.com", "data.dat"}) {
    // The final name appears only by rename within the same directory, after a complete copy; a
    // leftover .part is overwritten next time.
    const fs::path part = dir / (std::string(name) + ".part");
    fs::copy_file(*sample / name, part, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(part, dir / name, ec);
    if (ec) {
      fs::remove(part, ec);
      return {std::nullopt, "cannot make " + dir.string() + " from the sample issue: " + ec.message()};
    }
  }
  return {dir, ""};
}

}  // namespace lumo
