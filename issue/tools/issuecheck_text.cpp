// List files and articles, read item by item as the viewer reads them.
#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "issue/lib/items.h"
#include "issue/tools/issuecheck.h"
#include "platform/shell_word.h"
#include "platform/utf8.h"

namespace lumo::issue {
namespace {

// A list's first kMenuRows items are entry texts and the other eight are descriptions; check_lists
// holds each half to its own length limit.
constexpr int kListItems = 16;
constexpr int kMenuRows = 8;
constexpr std::size_t kMaxDescription = 39;
constexpr std::size_t kMaxEntry = 30;
constexpr std::size_t kScreenWidth = 80;

// items_needed rounds an article up to whole pages of this many items.
constexpr int kPageItems = 10;

// An item quoted in a finding, cut short, in the terminal's characters.
std::string shown(const std::string& text) {
  // The cut text is 37 characters plus three dots, so at most 40 go into the terminal conversion.
  return terminal_text(text.size() <= 40 ? text : text.substr(0, 37) + "...");
}

// The line (from 1) of the first character UTF-8 writes in more than one
// byte, when the whole file reads as UTF-8: what a Linux editor saves.
// Code page 437 text above 7Fh hardly ever forms valid UTF-8.
std::optional<int> utf8_line(std::string_view bytes) {
  int line = 1;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    // Plain ASCII reads the same in both encodings and decides nothing; it only moves the line
    // count on. A file of nothing else falls out of the loop and gives no line.
    if (byte < 0x80) {
      line += byte == '\n' ? 1 : 0;
      ++i;
      continue;
    }
    if (decode_utf8(bytes, i).kind != Utf8Char::Kind::character) return std::nullopt;
    // One valid character is not enough, since two code page 437 bytes may form one by chance. A
    // single bad sequence anywhere later clears the whole file.
    for (std::size_t rest = i; rest < bytes.size();) {
      const Utf8Char next = decode_utf8(bytes, rest);
      if (next.kind != Utf8Char::Kind::character) return std::nullopt;
      rest += next.length;
    }
    return line;
  }
  return std::nullopt;
}

std::string line_text(std::string_view bytes, int line) {
  std::size_t start = 0;
  // The line must exist, as one from utf8_line does: with too few LFs, find returns npos, and
  // adding 1 wraps the start back to 0.
  for (int l = 1; l < line; ++l) start = bytes.find('\n', start) + 1;
  // On a last line without LF the count is huge, and substr cuts it at the end of the bytes.
  std::string text(bytes.substr(start, bytes.find('\n', start) - start));
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

bool has_bare_lf(std::string_view bytes) {
  for (std::size_t i = bytes.find('\n'); i != std::string_view::npos; i = bytes.find('\n', i + 1)) {
    // An LF as the very first byte has nothing before it and counts as bare.
    if (i == 0 || bytes[i - 1] != '\r') return true;
  }
  return false;
}

// The pager waits at the end of a page only after ten items, and leaves as
// soon as a read ends the file. The page of the last item that shows
// anything waits when the file holds that page's items and one more, the
// one never shown: the items the article needs.
int items_needed(const std::vector<Item>& items) {
  int last_text = 0;  // from 1, among the shown items (all but the last)
  for (std::size_t i = 0; i + 1 < items.size(); ++i) {
    // Empty items and items of spaces alone don't count as text, so trailing blank lines never ask
    // for another page.
    if (items[i].text.find_first_not_of(' ') != std::string::npos) last_text = static_cast<int>(i) + 1;
  }
  // Text last seen in item 12 gives (12 + 9) / 10 = 2 pages, so 21 items; in item 10 it gives 1
  // page and 11 items. An article with no text still counts as one page.
  const int pages = std::max(1, (last_text + kPageItems - 1) / kPageItems);
  return pages * kPageItems + 1;
}

// A comma outside quotes splits the line into two screen rows; the second
// reads oddly when it goes on mid-sentence.
bool split_reads_oddly(const Item& next) {
  if (next.text.empty()) return false;
  // std::islower is undefined for negative values, which bytes above 7Fh would be as a signed
  // char.
  const auto first = static_cast<unsigned char>(next.text[0]);
  return std::islower(first) || std::isdigit(first);
}

}  // namespace

// Returns the names whose bytes are not yet DOS text. check_lists and check_articles take such a
// set and pass over its files, whose items would be cut wrongly and yield misleading findings.
std::set<std::string> check_text_form(const IssueFolder& folder, Findings& findings) {
  std::set<std::string> broken;
  std::vector<std::string> names = list_names();
  names.insert(names.end(), article_names().begin(), article_names().end());
  for (const std::string& name : names) {
    const auto path = folder.find(name);
    if (!path) continue;
    const std::string bytes = folder.read(*path);
    const std::string file = shell_word(path->string());
    const std::optional<int> utf8 = utf8_line(bytes);
    const bool lf = has_bare_lf(bytes);
    // The pattern replaces any run of CRs at a line's end with one, so lines that already end in
    // CR LF don't gain a second CR.
    const std::string ends = "sed 's/\\r*$/\\r/'";
    // A file with both troubles gets one fault, whose command converts the characters and then the
    // line ends.
    if (utf8) {
      const std::string line = line_text(bytes, *utf8);
      findings.fault(name, *utf8,
                     "UTF-8 text where code page 437 is expected: \"" + terminal_utf8(line) +
                         "\" shows on the PC as \"" + terminal_text(line) + "\"; fix: iconv -f UTF-8 -t CP437 " + file +
                         (lf ? " | " + ends : "") + " > " + file + ".dos && mv " + file + ".dos " + file);
      broken.insert(name);
    } else if (lf) {
      findings.fault(name, 1,
                     "LF line ends (a Linux editor's): DOS text ends each line with CR LF, and the programs "
                     "read LF-ended lines as one; fix: sed -i 's/\\r*$/\\r/' " +
                         file);
      broken.insert(name);
    }
  }
  for (const std::string& name : broken) {
    findings.warning(name, 0, "its other checks wait until it is DOS text");
  }
  return broken;
}

void check_lists(const IssueFolder& folder, const std::set<std::string>& skipped, Findings& findings) {
  for (const std::string& name : list_names()) {
    const auto path = folder.find(name);
    if (!path || skipped.count(name) != 0) continue;
    const std::string bytes = folder.read(*path);
    ItemReader reader(bytes);
    std::vector<Item> items;
    // Reading stops at 16 items; whatever the file holds after them goes unchecked.
    for (int i = 0; i < kListItems; ++i) {
      Item item;
      if (!reader.read(item)) break;
      items.push_back(item);
    }
    // A short list gets this one fault and no checks of its items.
    if (static_cast<int>(items.size()) < kListItems) {
      findings.fault(name, items.empty() ? 1 : items.back().line,
                     "only " + std::to_string(items.size()) + " items: the menu reads 16 and fails");
      continue;
    }
    for (int i = 0; i < kListItems; ++i) {
      const Item& item = items[static_cast<std::size_t>(i)];
      // Always a fault here, unlike in articles, because an item's place decides its role: a comma
      // in the third line makes that line items 3 and 4, so the eighth entry becomes item 9, read
      // as a description.
      if (item.ended_by_comma) {
        findings.fault(name, item.line, "a comma outside quotes splits this line: the rows after it shift");
      }
      if (item.text_after_quote) findings.fault(name, item.line, "text after the closing quote");
      if (i < kMenuRows && item.text.size() > kMaxEntry) {
        findings.warning(name, item.line, "entry text over 30 characters: \"" + shown(item.text) + "\"");
      }
      if (i < kMenuRows && item.text.empty()) findings.warning(name, item.line, "empty entry text");
      if (i >= kMenuRows && item.text.size() > kMaxDescription) {
        findings.fault(name, item.line,
                       "description of " + std::to_string(item.text.size()) + " characters, over 39: \"" +
                           shown(item.text) + "\"");
      }
    }
  }
}

void check_articles(const IssueFolder& folder, const std::set<std::string>& skipped, Findings& findings) {
  for (const std::string& name : article_names()) {
    const auto path = folder.find(name);
    if (!path || skipped.count(name) != 0) continue;
    const std::string bytes = folder.read(*path);
    const ItemRead read = read_items(bytes);
    // Everything below calls back() on the items, which needs at least one.
    if (read.items.empty()) {
      findings.fault(name, 1, "no item: the pager fails on its first read");
      continue;
    }
    if (read.read_past_end) {
      findings.fault(name, read.items.back().line, "blanks after the last item: the pager reads past the end");
    }
    const int items = static_cast<int>(read.items.size());
    // With 15 items and text last in item 12, 21 are needed and the message asks for 6 more empty
    // lines.
    if (const int needed = items_needed(read.items); items < needed) {
      const int lines = read.items.back().line;
      findings.fault(name, lines,
                     std::to_string(lines) + " lines, " + std::to_string(items) +
                         " items: the last page leaves at once, unread; an article holds ten items a page and "
                         "one more (the text, an empty line, the end mark, empty lines up to a full page, one "
                         "last empty line): here " +
                         std::to_string(needed) + ", " + std::to_string(needed - items) + " more empty lines");
    }
    for (std::size_t i = 0; i < read.items.size(); ++i) {
      const Item& item = read.items[i];
      if (item.text.size() > kScreenWidth) {
        findings.fault(name, item.line,
                       std::to_string(item.text.size()) + " characters: the item wraps onto a second row");
      }
      if (item.text_after_quote) findings.fault(name, item.line, "text after the closing quote");
      // The last item has no successor to judge the split by, so a comma ending it is passed over.
      if (item.ended_by_comma && i + 1 < read.items.size()) {
        const Item& next = read.items[i + 1];
        if (split_reads_oddly(next)) {
          findings.fault(name, item.line,
                         "a comma splits the line mid-sentence: \"" + shown(item.text) + "\" / \"" + shown(next.text) +
                             "\" (quote the line)");
        } else {
          findings.warning(name, item.line, "a comma splits the line into two rows (quote it to keep one)");
        }
      }
      for (const char c : item.text) {
        // Unsigned, or code page 437 letters above 7Fh could turn negative and pass for control
        // bytes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 && byte != '\t') {
          findings.warning(name, item.line, "control byte " + std::to_string(byte) + " in the text");
          // One warning an item is enough, however many control bytes it holds.
          break;
        }
      }
    }
    // items_needed leaves this item out too, so text here never adds a page.
    const Item& last = read.items.back();
    if (!last.text.empty()) {
      findings.warning(name, last.line, "the last item is never shown: \"" + shown(last.text) + "\"");
    }
  }
}

}  // namespace lumo::issue
