/*
 * Builds the plain-text edition as a list of lines that are joined at the very end. read_articles
 * walks the fixed table of article_places, takes each title from the menu's list file and each
 * body from the article file, both fetched through the caller's reader. text_edition then prints
 * the contents and the bodies from that one vector, so numbers and order agree in both. A missing
 * file stops the whole edition with an exception.
 */
#include "issue/lib/edition.h"

#include <stdexcept>

#include "issue/lib/items.h"

namespace lumo::issue {
namespace {

constexpr std::size_t kWidth = 78;
constexpr int kMenuRows = 8;
constexpr int kArticleMenuRow = 4;  // the rows of mag1.dat that open the two sections
constexpr int kExtrasRow = 5;

std::string needed(const IssueFileReader& read, std::string_view name, const std::string& why) {
  std::optional<std::string> bytes = read(name);
  if (!bytes) throw std::runtime_error(std::string(name) + " is missing: " + why);
  return std::move(*bytes);
}

// The eight entry texts of a list file (fewer when it holds fewer items).
std::vector<std::string> entry_texts(const std::string& bytes) {
  ItemReader reader(bytes);
  std::vector<std::string> entries;
  Item item;
  // The count is tested first, so nothing after the eighth entry is read. In a list file the
  // descriptions follow there.
  while (static_cast<int>(entries.size()) < kMenuRows && !reader.at_end() && reader.read(item)) {
    entries.push_back(item.text);
  }
  return entries;
}

// What the pager shows: every item but the one that ends the file, without
// the empty ones that pad the last page.
std::vector<std::string> shown_items(const std::string& bytes) {
  ItemRead read = read_items(bytes);
  std::vector<std::string> lines;
  lines.reserve(read.items.size());
  for (Item& item : read.items) lines.push_back(std::move(item.text));
  // The item that ends the file goes first, blank or not, and then the blank items left at the
  // end. Blank lines inside the article stay.
  if (!lines.empty()) lines.pop_back();
  while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
  return lines;
}

std::string centred(const std::string& text) {
  // Pads on the left only: 22 characters get (78 - 22) / 2 = 28 blanks. Longer text is returned
  // uncut.
  return text.size() >= kWidth ? text : std::string((kWidth - text.size()) / 2, ' ') + text;
}

struct EditionArticle {
  std::string title;
  std::string section;
  std::vector<std::string> lines;
};

std::vector<EditionArticle> read_articles(const IssueFileReader& read) {
  const std::vector<std::string> menu1 = entry_texts(needed(read, "mag1.dat", "the first menu's list file"));
  // An entry that is absent or empty falls back to the given name, so an article is never listed
  // without a title.
  const auto entry = [](const std::vector<std::string>& entries, int row, std::string_view fallback) {
    const auto at = static_cast<std::size_t>(row);
    return at < entries.size() && !entries[at].empty() ? entries[at] : std::string(fallback);
  };
  std::vector<EditionArticle> articles;
  std::string_view list;
  std::vector<std::string> entries;
  std::string section;
  for (const ArticlePlace& place : article_places()) {
    // A list file is read again only when the list changes, which works because the table keeps
    // the articles of one menu together.
    if (place.list != list) {
      list = place.list;
      entries = list == "mag1.dat" ? menu1 : entry_texts(needed(read, list, "a menu's list file"));
      // A section is named by the entry of the first menu that opens it, so renaming that entry
      // renames the section here too.
      section = list == "mag1.dat"   ? "main menu"
                : list == "mag3.dat" ? entry(menu1, kArticleMenuRow, "articles")
                                     : entry(menu1, kExtrasRow, "extras");
    }
    // Rows count from 0 in the table but from 8 in the message: row 3 is reported as row 11.
    const std::string why = "row " + std::to_string(place.row + 8) + " of " + std::string(list) + " opens it";
    articles.push_back(
        EditionArticle{entry(entries, place.row, place.file), section, shown_items(needed(read, place.file, why))});
  }
  return articles;
}

}  // namespace

const std::vector<ArticlePlace>& article_places() {
  // The order here is the order and numbering of the edition. Rows 4 and 5 of mag1.dat have no
  // article because they open the other two menus. A row must match its list file, or an article
  // gets another one's title.
  static const std::vector<ArticlePlace> places = {
      {"I.dat", "mag1.dat", 0},      {"II.dat", "mag1.dat", 1},    {"III.dat", "mag1.dat", 2},
      {"IV.dat", "mag1.dat", 3},     {"vII.DAT", "mag1.dat", 6},   {"arI.dat", "mag3.dat", 0},
      {"arII.dat", "mag3.dat", 1},   {"arIII.dat", "mag3.dat", 2}, {"arIV.dat", "mag3.dat", 3},
      {"arV.dat", "mag3.dat", 4},    {"arvI.dat", "mag3.dat", 5},  {"arVII.dat", "mag3.dat", 6},
      {"artice.dat", "mag2.dat", 1},
  };
  return places;
}

std::string text_edition(const IssueFileReader& read) {
  const std::vector<EditionArticle> articles = read_articles(read);
  std::vector<std::string> lines;
  const std::string rule(kWidth, '=');
  lines.push_back(rule);
  lines.push_back(centred("T H E   L U M O   M A G A Z I N E"));
  lines.push_back(centred("Issue #1  January'96"));
  lines.push_back(centred("the plain-text edition"));
  lines.push_back(rule);
  lines.push_back("");
  lines.push_back("CONTENTS");
  lines.push_back("");
  for (std::size_t i = 0; i < articles.size(); ++i) {
    std::string number = std::to_string(i + 1);
    // One-digit numbers get a blank in front, so the titles line up.
    if (number.size() < 2) number = " " + number;
    std::string line = "  " + number + ". " + articles[i].title + " ";
    const std::string tail = " " + articles[i].section;
    while (line.size() + tail.size() < kWidth - 2) line += ".";
    lines.push_back(line + tail);
  }
  lines.push_back("");
  lines.push_back("Read the full issue with MAGVIEW: the same articles with the art, the");
  lines.push_back("music and the pictures. This file is for printers and text editors.");
  for (std::size_t i = 0; i < articles.size(); ++i) {
    lines.push_back("");
    lines.push_back("");
    lines.push_back(rule);
    lines.push_back(std::to_string(i + 1) + ". " + articles[i].title);
    lines.push_back(rule);
    lines.push_back("");
    // The lines go in with the bytes of the article file, with no conversion and no wrapping.
    lines.insert(lines.end(), articles[i].lines.begin(), articles[i].lines.end());
  }
  lines.push_back("");
  lines.push_back(rule);
  lines.push_back(centred("end of THE LUMO MAGAZINE issue #1"));
  lines.push_back(rule);
  std::string out;
  // Line ends are added only here, so the lines above must not carry their own.
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

}  // namespace lumo::issue
