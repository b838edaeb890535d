// List files and articles, read item by item as the viewer reads them.
#include <cctype>
#include <string>

#include "issue/lib/items.h"
#include "issue/tools/issuecheck.h"

namespace lumo::issue {
namespace {

constexpr int kListItems = 16;
constexpr int kMenuRows = 8;
constexpr std::size_t kMaxDescription = 39;
constexpr std::size_t kMaxEntry = 30;
constexpr std::size_t kScreenWidth = 80;

std::string shown(const std::string& text) {
  return text.size() <= 40 ? text : text.substr(0, 37) + "...";
}

// A comma outside quotes splits the line into two screen rows; the second
// reads oddly when it goes on mid-sentence.
bool split_reads_oddly(const Item& next) {
  if (next.text.empty()) return false;
  const auto first = static_cast<unsigned char>(next.text[0]);
  return std::islower(first) || std::isdigit(first);
}

}  // namespace

void check_lists(const IssueFolder& folder, Findings& findings) {
  for (const std::string& name : list_names()) {
    const auto path = folder.find(name);
    if (!path) continue;
    const std::string bytes = folder.read(*path);
    ItemReader reader(bytes);
    std::vector<Item> items;
    for (int i = 0; i < kListItems; ++i) {
      Item item;
      if (!reader.read(item)) break;
      items.push_back(item);
    }
    if (static_cast<int>(items.size()) < kListItems) {
      findings.fault(name, items.empty() ? 1 : items.back().line,
                     "only " + std::to_string(items.size()) + " items: the menu reads 16 and fails");
      continue;
    }
    for (int i = 0; i < kListItems; ++i) {
      const Item& item = items[static_cast<std::size_t>(i)];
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

void check_articles(const IssueFolder& folder, Findings& findings) {
  for (const std::string& name : article_names()) {
    const auto path = folder.find(name);
    if (!path) continue;
    const std::string bytes = folder.read(*path);
    const ItemRead read = read_items(bytes);
    if (read.items.empty()) {
      findings.fault(name, 1, "no item: the pager fails on its first read");
      continue;
    }
    if (read.read_past_end) {
      findings.fault(name, read.items.back().line, "blanks after the last item: the pager reads past the end");
    }
    if (read.items.size() == 1) findings.warning(name, 1, "a single item: the pager shows nothing");
    for (std::size_t i = 0; i < read.items.size(); ++i) {
      const Item& item = read.items[i];
      if (item.text.size() > kScreenWidth) {
        findings.fault(name, item.line,
                       std::to_string(item.text.size()) + " characters: the item wraps onto a second row");
      }
      if (item.text_after_quote) findings.fault(name, item.line, "text after the closing quote");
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
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 && byte != '\t') {
          findings.warning(name, item.line, "control byte " + std::to_string(byte) + " in the text");
          break;
        }
      }
    }
    const Item& last = read.items.back();
    if (!last.text.empty()) {
      findings.warning(name, last.line, "the last item is never shown: \"" + shown(last.text) + "\"");
    }
    if (bytes.find('\n') != std::string::npos && bytes.find("\r\n") == std::string::npos) {
      findings.warning(name, 1, "LF line ends: DOS text has CR LF");
    }
  }
}

}  // namespace lumo::issue
