#pragma once
// The issue's text sources and the files made from them.
#include <string>
#include <string_view>
#include <vector>

namespace lumo::issue {

// One line of contents.txt: "FILE | SOURCE".
struct ContentsEntry {
  std::string file;     // the name the viewer opens, e.g. "arvI.dat"
  std::string source;   // the source file beside contents.txt
};

struct Article {
  ContentsEntry entry;
  std::vector<std::string> lines;  // UTF-8, trailing blanks and empty end lines gone
};

inline constexpr int kItemsPerPage = 10;
inline constexpr std::size_t kMaxItemLength = 80;

std::vector<ContentsEntry> parse_contents(std::string_view text);
// The lines of a UTF-8 source, without trailing blanks and empty end lines.
std::vector<std::string> split_source(std::string_view text);

// One source line as the article file holds it: code page 437, in quotes
// when it holds a comma, begins with a blank or with a quote. Throws when
// the line cannot be written so (a quote inside, a tab, over 80 cells).
std::string item_line(std::string_view utf8_line, const std::string& where);

// The article file: the lines, an end mark, blank items up to a full page
// (so the end mark's page waits for a key like every other), CR LF, and one
// last empty line: the pager never shows the item that ends its file.
std::string article_file(const Article& article, const std::string& where);

// A list file from a source of 8 lines "ENTRY | DESCRIPTION".
std::string list_file(std::string_view source, const std::string& where);

}  // namespace lumo::issue
