#pragma once
// issuecheck: what an issue folder lacks or gets wrong.
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::issue {

enum class Severity { kWarning, kFault };

struct Finding {
  Severity severity = Severity::kFault;
  std::string file;
  int line = 0;  // 0: the file as a whole
  std::string message;
};

// The issue's files by upper-case DOS name, from one or more folders.
class IssueFolder {
 public:
  void add_folder(const std::filesystem::path& dir);
  std::optional<std::filesystem::path> find(const std::string& dos_name) const;
  // Names matching a DOS wildcard pattern such as "cp*.*".
  std::vector<std::string> matching(const std::string& pattern) const;
  std::string read(const std::filesystem::path& path) const;

 private:
  std::map<std::string, std::filesystem::path> files_;
};

class Findings {
 public:
  void fault(std::string file, int line, std::string message);
  void warning(std::string file, int line, std::string message);
  const std::vector<Finding>& all() const { return findings_; }
  int faults() const;

 private:
  std::vector<Finding> findings_;
};

struct CheckOptions {
  bool require_fonts = false;
};

void check_files(const IssueFolder& folder, const CheckOptions& options, Findings& findings);
// Lists and articles that are no DOS text (LF line ends, UTF-8), each with
// the fix: the cause of every other finding in them, so it comes first and
// their other checks wait. Returns their upper-case DOS names.
std::set<std::string> check_text_form(const IssueFolder& folder, Findings& findings);
void check_lists(const IssueFolder& folder, const std::set<std::string>& skipped, Findings& findings);
void check_articles(const IssueFolder& folder, const std::set<std::string>& skipped, Findings& findings);
void check_art(const IssueFolder& folder, Findings& findings);
void check_art_on_machine(const IssueFolder& folder, Findings& findings);

// Text for the reader's terminal, in the character set of its locale:
// code page 437 bytes quoted from an issue file, or UTF-8.
std::string terminal_text(std::string_view cp437);
std::string terminal_utf8(std::string_view utf8);

// The names the viewer and the text edition type, read, run or copy.
const std::vector<std::string>& article_names();
const std::vector<std::string>& list_names();
const std::vector<std::string>& art_names();

}  // namespace lumo::issue
