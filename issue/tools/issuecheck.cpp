// issuecheck [--require-fonts] DIR [DIR ...]
// Lists what the issue in the folders lacks or gets wrong, one finding a
// line as FILE:LINE: fault|warning: TEXT. Exits 1 when there is a fault.
#include "issue/tools/issuecheck.h"

#include "platform/terminal/glyph_set.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>

namespace lumo::issue {
namespace {

// Merges the folders named on the command line into one map of files keyed by upper-case name,
// runs the checks over it and turns their findings into a report and an exit status. main fills
// the IssueFolder first, then hands it with one shared Findings object to each check, and prints
// only after the last has run. check_text_form has to come before the list and article checks,
// because they take the set of names it returns. The other functions serve the checks: name
// lookup, wildcard matching, and text made fit for the terminal.
std::string upper(std::string text) {
  // The cast to unsigned char matters: toupper is undefined for negative values, which bytes from
  // 0x80 up become where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// DOS wildcard match of one name part: '*' takes the rest, '?' one character.
bool part_matches(const std::string& pattern, const std::string& part) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Tested before the length, so a star also matches nothing: "CP*" accepts "CP".
    if (pattern[i] == '*') return true;
    if (i >= part.size()) return false;
    if (pattern[i] != '?' && pattern[i] != part[i]) return false;
  }
  return pattern.size() == part.size();
}

// Splits at the last dot. A name without one gets an empty extension, so a pattern without a dot
// matches only names without an extension.
std::pair<std::string, std::string> split_extension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {name, ""};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

const GlyphSet& terminal_glyphs() {
  static const GlyphSet glyphs = GlyphSet::from_locale();
  return glyphs;
}

}  // namespace

std::string terminal_text(std::string_view cp437) {
  std::string out;
  for (const char c : cp437) out += terminal_glyphs()[static_cast<std::uint8_t>(c)];
  return out;
}

std::string terminal_utf8(std::string_view utf8) {
  if (terminal_glyphs().utf8()) return std::string(utf8);
  std::string out;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    // A two-byte character such as 0xC3 0xA9 gives one '?': the lead byte adds it, the
    // continuation byte fails the test below and is dropped.
    if (byte < 0x80) {
      out += c;
    } else if ((byte & 0xC0) != 0x80) {
      out += '?';  // one for each character, none for its continuation bytes
    }
  }
  return out;
}

void IssueFolder::add_folder(const std::filesystem::path& dir) {
  if (!std::filesystem::is_directory(dir)) return;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // emplace leaves an existing key alone, so when two folders hold the same name in whatever
    // case, the folder added first wins.
    if (entry.is_regular_file()) files_.emplace(upper(entry.path().filename().string()), entry.path());
  }
}

std::optional<std::filesystem::path> IssueFolder::find(const std::string& dos_name) const {
  const auto found = files_.find(upper(dos_name));
  if (found == files_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> IssueFolder::matching(const std::string& pattern) const {
  const auto [pattern_base, pattern_ext] = split_extension(upper(pattern));
  std::vector<std::string> out;
  for (const auto& [name, path] : files_) {
    const auto [base, ext] = split_extension(name);
    if (part_matches(pattern_base, base) && part_matches(pattern_ext, ext)) out.push_back(name);
  }
  return out;
}

std::string IssueFolder::read(const std::filesystem::path& path) const {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Findings::fault(std::string file, int line, std::string message) {
  findings_.push_back(Finding{Severity::kFault, std::move(file), line, std::move(message)});
}

void Findings::warning(std::string file, int line, std::string message) {
  findings_.push_back(Finding{Severity::kWarning, std::move(file), line, std::move(message)});
}

int Findings::faults() const {
  return static_cast<int>(std::count_if(findings_.begin(), findings_.end(),
                                        [](const Finding& f) { return f.severity == Severity::kFault; }));
}

}  // namespace lumo::issue

int main(int argc, char** argv) {
  using namespace lumo::issue;
  CheckOptions options;
  IssueFolder folder;
  int folders = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--require-fonts") {
      options.require_fonts = true;
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "usage: issuecheck [--require-fonts] DIR [DIR ...]\n";
      return 2;
    } else {
      // Tested here because add_folder passes over a path that is no directory without a word.
      if (!std::filesystem::is_directory(arg)) {
        std::cerr << "issuecheck: " << arg << " is no folder\n";
        return 2;
      }
      folder.add_folder(arg);
      ++folders;
    }
  }
  if (folders == 0) {
    std::cerr << "usage: issuecheck [--require-fonts] DIR [DIR ...]\n";
    return 2;
  }
  Findings findings;
  // The order of these calls is also the order of the report, as findings are appended and never
  // sorted.
  const std::set<std::string> not_dos_text = check_text_form(folder, findings);
  check_files(folder, options, findings);
  check_lists(folder, not_dos_text, findings);
  check_articles(folder, not_dos_text, findings);
  check_art(folder, findings);
  check_art_on_machine(folder, findings);
  for (const Finding& finding : findings.all()) {
    std::cout << finding.file << ":" << finding.line << ": "
              << (finding.severity == Severity::kFault ? "fault" : "warning") << ": " << finding.message << "\n";
  }
  const int faults = findings.faults();
  std::cout << "issuecheck: " << faults << " fault(s), " << findings.all().size() - static_cast<std::size_t>(faults)
            << " warning(s)\n";
  // Warnings alone still exit 0; status 2 is kept for a wrong command line.
  return faults == 0 ? 0 : 1;
}
