// The list files and articles as the viewer reads them, item by item, and
// the plain-text edition mkissue made from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "issue/lib/edition.h"
#include "issue/lib/items.h"
#include "issue/lib/text_source.h"
#include "tests/harness/paths.h"
#include "tests/issue/issue_files.h"

namespace lumo::test {
namespace {

using issue::Item;
using issue::ItemRead;
using issue::ItemReader;

constexpr const char* kLists[] = {"mag1.dat", "mag2.dat", "mag3.dat"};
constexpr const char* kArticles[] = {"I.dat",   "II.dat",  "III.dat", "IV.dat",    "vII.DAT",  "artice.dat", "arI.dat",
                                     "arII.dat", "arIII.dat", "arIV.dat", "arV.dat", "arvI.dat", "arVII.dat"};

class IssueTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(issue_stage() / "mag1.dat")) GTEST_SKIP() << "the issue files are not built";
  }
};

// A source line becomes an item as the generator writes it, or the build
// stops with the place: commas quoted, characters code page 437 lacks
// refused, also beside a real question mark.
TEST(IssueItemLine, QuotesWhatNeedsItAndRefusesWhatCannotShow) {
  EXPECT_EQ(issue::item_line("plain text", "x"), "plain text");
  EXPECT_EQ(issue::item_line("one, two", "x"), "\"one, two\"");
  EXPECT_EQ(issue::item_line("Grüße?", "x"), "Gr\x81\xE1" "e?");
  for (const char* bad : {"a snowman \u2603", "why? \u2603", "\"quoted\", with a comma", "a\ttab"}) {
    EXPECT_THROW(issue::item_line(bad, "x"), std::runtime_error) << bad;
  }
}

TEST_F(IssueTextTest, ListFilesHoldSixteenItemsThatFitTheMenu) {
  for (const char* list : kLists) {
    const std::string bytes = read_bytes(issue_stage() / list);
    ItemReader reader(bytes);
    for (int i = 0; i < 16; ++i) {
      Item item;
      ASSERT_TRUE(reader.read(item)) << list << " ends after " << i << " items";
      EXPECT_FALSE(item.ended_by_comma) << list << ":" << item.line << " splits at a comma";
      if (i < 8) {
        EXPECT_FALSE(item.text.empty()) << list << " entry " << i + 1;
        EXPECT_LE(item.text.size(), 30u) << list << " entry " << i + 1 << ": " << item.text;
      } else {
        EXPECT_LE(item.text.size(), 39u) << list << " description " << i - 7 << ": " << item.text;
      }
    }
  }
}

TEST_F(IssueTextTest, ArticlesReadWithoutSplitsOrWraps) {
  for (const char* article : kArticles) {
    const ItemRead read = issue::read_items(read_bytes(issue_stage() / article));
    ASSERT_FALSE(read.read_past_end) << article << " makes the pager read past its end";
    ASSERT_GE(read.items.size(), 11u) << article << " is shorter than a page";
    for (const Item& item : read.items) {
      EXPECT_FALSE(item.ended_by_comma) << article << ":" << item.line << " splits at a comma";
      EXPECT_FALSE(item.text_after_quote) << article << ":" << item.line;
      EXPECT_LE(item.text.size(), 80u) << article << ":" << item.line << " wraps";
    }
    // The last item is never shown: it is the empty one after the end mark,
    // and the end mark closes a full page, so the last page waits for a key.
    EXPECT_TRUE(read.items.back().text.empty()) << article;
    EXPECT_EQ((read.items.size() - 1) % 10, 0u) << article << " does not end on a full page";
    const bool has_mark = std::any_of(read.items.end() - 11, read.items.end(),
                                      [](const Item& item) { return item.text.find("end of article") != std::string::npos; });
    EXPECT_TRUE(has_mark) << article << " has no end mark on its last page";
  }
}

TEST_F(IssueTextTest, ArticleLengthsRunFromOnePageToOverTwentyPages) {
  std::size_t shortest = SIZE_MAX;
  std::size_t longest = 0;
  for (const char* article : kArticles) {
    const std::size_t shown = issue::read_items(read_bytes(issue_stage() / article)).items.size() - 1;
    shortest = std::min(shortest, shown);
    longest = std::max(longest, shown);
  }
  EXPECT_EQ(shortest, 10u) << "one article is a single page";
  EXPECT_GT(longest, 200u) << "one article runs over twenty pages";
}

// The edition as the archive holds it.
std::string packed_edition() {
  const auto entries = unpack_archive(magazine_dir() / "data.dat");
  const std::string* edition = find_dos_name(entries, "lumo01.asc");
  return edition != nullptr ? *edition : std::string();
}

TEST_F(IssueTextTest, TextFilesHaveCrLfLineEnds) {
  std::vector<std::string> files(std::begin(kArticles), std::end(kArticles));
  files.insert(files.end(), std::begin(kLists), std::end(kLists));
  files.push_back("lumo01.asc");
  for (const std::string& name : files) {
    const std::string bytes = name == "lumo01.asc" ? packed_edition() : read_bytes(issue_stage() / name);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n') {
        ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << name << ": a bare LF at byte " << i;
      }
    }
    EXPECT_TRUE(bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n") << name << " ends without CR LF";
  }
}

TEST_F(IssueTextTest, PlainTextEditionHoldsContentsAndEveryArticle) {
  const std::string edition = packed_edition();
  EXPECT_NE(edition.find("T H E   L U M O   M A G A Z I N E"), std::string::npos);
  EXPECT_NE(edition.find("Issue #1  January'96"), std::string::npos);
  const std::size_t contents = edition.find("CONTENTS");
  ASSERT_NE(contents, std::string::npos);
  for (const char* article : kArticles) {
    // The article's first line as the reader sees it on its first page.
    const ItemRead read = issue::read_items(read_bytes(issue_stage() / article));
    const std::string first = read.items.front().text;
    const std::size_t at = edition.find(first);
    EXPECT_NE(at, std::string::npos) << article << ": \"" << first << "\" is not in lumo01.asc";
    EXPECT_GT(at, contents) << article << " comes before the contents";
  }
  // The contents name each article by the menu entry that opens it.
  const std::size_t first_article = edition.find("1. ", edition.find("MAGVIEW"));
  for (const issue::ArticlePlace& place : issue::article_places()) {
    const std::string list = read_bytes(issue_stage() / std::string(place.list));
    ItemReader reader(list);
    Item entry;
    for (int row = 0; row <= place.row; ++row) ASSERT_TRUE(reader.read(entry));
    const std::size_t at = edition.find(" " + entry.text + " ", contents);
    EXPECT_LT(at, first_article) << place.file << ": \"" << entry.text << "\" is not in the contents";
  }
}

}  // namespace
}  // namespace lumo::test
