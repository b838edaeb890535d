/*
 * Turns the UTF-8 sources into the comma- and line-separated item files that the viewer reads.
 * Sources are cut by raw_lines; contents and menu lines are then split at their bars, while
 * article lines keep their indentation. Text bound for an article or list file goes through
 * item_line, which converts it to code page 437, quotes it where the reader would otherwise split
 * or trim it, and refuses what can't be written. Errors are exceptions that name the source and,
 * where there is one, the line.
 */
#include "issue/lib/text_source.h"

#include <algorithm>
#include <stdexcept>

#include "platform/cp437.h"

namespace lumo::issue {
namespace {

constexpr std::size_t kMaxDescription = 39;
constexpr std::size_t kMaxEntry = 30;
constexpr int kListRows = 8;

std::string trim(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) ++first;
  std::size_t last = text.size();
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t' || text[last - 1] == '\r')) --last;
  return std::string(text.substr(first, last - first));
}

std::vector<std::string> fields(std::string_view line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    // There is one field more than there are bars, and empty ones are kept: "a|" gives "a" and "".
    // Callers can therefore test for exactly two.
    const std::size_t bar = line.find('|', start);
    out.push_back(trim(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start)));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return out;
}

std::vector<std::string> raw_lines(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Runs once more when the text ends in a line feed: "a\nb\n" gives "a", "b" and an empty line.
  // Empty lines are kept so that callers can count line numbers.
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string line(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(std::move(line));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

void fail(const std::string& where, std::size_t line, const std::string& what) {
  throw std::runtime_error(where + ":" + std::to_string(line) + ": " + what);
}

std::string centred(std::string_view text, std::size_t width) {
  // Width is counted in cells after conversion, since a box character takes several bytes in UTF-8
  // but one on screen.
  const std::size_t cells = utf8_to_cp437(text).size();
  if (cells >= width) return std::string(text);
  return std::string((width - cells) / 2, ' ') + std::string(text);
}

}  // namespace

std::vector<ContentsEntry> parse_contents(std::string_view text) {
  std::vector<ContentsEntry> out;
  std::size_t number = 0;
  for (const std::string& line : raw_lines(text)) {
    // Counted before comments and empty lines are skipped, so the number in an error matches the
    // source.
    ++number;
    const std::string content = trim(line);
    if (content.empty() || content[0] == '#') continue;
    const auto parts = fields(content);
    if (parts.size() != 2) fail("contents.txt", number, "expected FILE | SOURCE");
    out.push_back(ContentsEntry{parts[0], parts[1]});
  }
  return out;
}

std::vector<std::string> split_source(std::string_view text) {
  std::vector<std::string> lines = raw_lines(text);
  // Only the right side is trimmed: leading blanks are the article's indentation.
  for (std::string& line : lines) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string item_line(std::string_view utf8_line, const std::string& where) {
  std::string bytes = utf8_to_cp437(utf8_line);
  if (bytes.find('\t') != std::string::npos) throw std::runtime_error(where + ": a tab (use blanks)");
  // The limit is for the text itself; quotes added below don't count, so a written line may have
  // 82 bytes.
  if (bytes.size() > kMaxItemLength) {
    throw std::runtime_error(where + ": " + std::to_string(bytes.size()) + " cells, over " +
                             std::to_string(kMaxItemLength));
  }
  // utf8_to_cp437 writes '?' for a character it cannot map.
  if (std::count(bytes.begin(), bytes.end(), '?') != std::count(utf8_line.begin(), utf8_line.end(), '?')) {
    // Question marks from the source are equal in both counts, so any difference comes from a
    // character that was replaced.
    throw std::runtime_error(where + ": a character code page 437 lacks");
  }
  // A bare comma would end the item early, so Hello, world is written as "Hello, world". A line
  // that starts with a double quote always ends in the error below, while one further in is fine
  // if the line has no comma or leading blank.
  const bool needs_quotes = bytes.find(',') != std::string::npos || (!bytes.empty() && (bytes[0] == ' ' || bytes[0] == '"'));
  if (!needs_quotes) return bytes;
  if (bytes.find('"') != std::string::npos) {
    throw std::runtime_error(where + ": a double quote in a line that needs quotes (a comma or a leading blank)");
  }
  return "\"" + bytes + "\"";
}

std::string article_file(const Article& article, const std::string& where) {
  std::string out;
  std::size_t items = 0;
  for (std::size_t i = 0; i < article.lines.size(); ++i) {
    out += item_line(article.lines[i], where + ":" + std::to_string(i + 1));
    out += "\r\n";
    ++items;
  }
  // The blank line and the end mark are the two items added to the count below.
  out += "\r\n";
  out += item_line(centred("─────────────  end of article  ─────────────", 78), where + ": end mark");
  out += "\r\n";
  items += 2;
  // 13 lines and the 2 items of the end mark make 15, so 5 blank items follow to reach 20. The
  // unshown one after them makes 21.
  while (items % kItemsPerPage != 0) {
    out += "\r\n";
    ++items;
  }
  out += "\r\n";  // the last item: read, never shown
  return out;
}

std::string list_file(std::string_view source, const std::string& where) {
  std::vector<std::string> entries;
  std::vector<std::string> notes;
  std::size_t number = 0;
  for (const std::string& line : raw_lines(source)) {
    ++number;
    const std::string content = trim(line);
    if (content.empty() || content[0] == '#') continue;
    const auto parts = fields(content);
    if (parts.size() != 2) fail(where, number, "expected ENTRY | DESCRIPTION");
    // Both limits count cells before any quotes are added.
    if (utf8_to_cp437(parts[0]).size() > kMaxEntry) fail(where, number, "entry text over 30 characters");
    if (utf8_to_cp437(parts[1]).size() > kMaxDescription) fail(where, number, "description over 39 characters");
    entries.push_back(item_line(parts[0], where + ":" + std::to_string(number)));
    notes.push_back(item_line(parts[1], where + ":" + std::to_string(number)));
  }
  // Checked after the loop, so the error gives the number of the last source line.
  if (entries.size() != kListRows) fail(where, number, "a menu has exactly 8 rows");
  std::string out;
  // All eight entries come before all eight descriptions, so the description of entry n is item n
  // + 8. entry_texts in the edition relies on the entries being first.
  for (const std::string& entry : entries) out += entry + "\r\n";
  for (const std::string& note : notes) out += note + "\r\n";
  return out;
}

}  // namespace lumo::issue
