// The item format of list and article files, read field by field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/item_reader.h"

namespace lumo {
namespace {

using namespace std::string_literals;

// Checks how items are taken one after another out of a byte string. A table pairs raw bytes with
// the items they must yield, and one loop reads them through a shared offset that each successful
// read moves on. After the last expected item the same offset is put to at_end_of_items and then
// to one further read, which must find nothing. A second test asks at_end_of_items alone, at fixed
// offsets.
struct ItemCase {
  const char* what;
  // A std::string, so that NUL bytes count: rows holding them need the s suffix, since a plain
  // literal would be cut at its first NUL, leaving "last\r\n" of the row with three NULs behind
  // it.
  std::string bytes;
  std::vector<std::string> items;
  bool at_end_after = true;  // at_end once the items are read
};

const ItemCase kCases[] = {
    {"lines with CR LF", "one\r\ntwo\r\n", {"one", "two"}},
    {"commas split a line, spaces before a field skipped", "a,b,  c\r\n", {"a", "b", "c"}},
    {"an empty line is an empty item", "a\r\n\r\nb", {"a", "", "b"}},
    {"a line of spaces is an empty item", "   \r\nb", {"", "b"}},
    {"a comma at the line end gives an empty item", "a,\r\nb", {"a", "", "b"}},
    {"quoted: commas and line ends belong to it", "\"x, y\r\nz\",next\r\n", {"x, y\r\nz", "next"}},
    {"quoted: spaces and CR LF after it consumed", "\"q\"   \r\nr", {"q", "r"}},
    {"quoted: spaces and one comma after it consumed", "\"q\"  ,r", {"q", "r"}},
    {"quoted: only one comma consumed", "\"q\",,r", {"q", "", "r"}},
    {"quoted: leading blanks and trailing spaces kept", "\"\t a \"", {"\t a "}},
    {"quoted: text after the closing quote is the next item", "\"a\"b,c", {"a", "b", "c"}},
    {"quoted: end of file inside ends it", "\"open, field", {"open, field"}},
    {"end of file inside an unquoted field ends it", "last", {"last"}},
    {"a LF not after a CR is dropped and ends nothing", "ab\ncd\r\nef", {"abcd", "ef"}},
    {"a CR alone ends the item", "a\rb", {"a", "b"}},
    {"a CR at the end of the file", "a\r", {"a"}},
    {"NUL bytes dropped everywhere", "a\0b\r\n\0\0c,\"x\0y\""s, {"ab", "c", "xy"}},
    // A NUL is no blank: blanks are skipped first, then a NUL starts a field.
    {"a blank after a leading NUL stays", "\0 abc\r\n"s, {" abc"}},
    {"NUL bytes after the last item are one more, empty, item", "last\r\n\0\0\0"s, {"last", ""}},
    {"blanks then NUL bytes after the last item", "last\r\n  \0\0"s, {"last", ""}},
    {"a line of NUL bytes is an empty item", "\0\0\r\nb"s, {"", "b"}},
    {"a NUL after a closing quote starts the next field", "\"q\"\0\r\nr"s, {"q", "", "r"}},
    // Leading tabs go before the NUL bytes: a NUL first keeps the tab, which
    // then tabs the text to column 9.
    {"a NUL before a leading tab keeps the tab", "\0\ttext\r\n"s, {"\ttext"}},
    {"a NUL after leading tabs: the tabs go", "\t\0\tx"s, {"\tx"}},
    {"a NUL after trailing spaces keeps them", "x  \0\r\ny"s, {"x  ", "y"}},
    {"trailing spaces after a NUL go", "x\0  \r\n"s, {"x"}},
    {"leading tabs and LFs removed", "\t\tab\r\n\n\tcd\r\n\t\n", {"ab", "cd", ""}},
    {"spaces before leading tabs skipped too", "  \tx", {"x"}},
    {"inner tabs and spaces kept, trailing spaces removed", "a\tb  c   \r\n", {"a\tb  c"}},
    {"trailing tabs kept", "a\t\r\n", {"a\t"}},
    {"1Ah counts as the end of the file",
     "a\r\nb\x1A"
     "c\r\n",
     {"a", "b"}},
    {"1Ah ends a quoted field",
     "\"ab\x1A"
     "cd\"",
     {"ab"}},
    {"an empty file has no item", "", {}},
    // Blanks after the last item: not at the end, and yet no item to read.
    {"trailing spaces after the last item", "last\r\n   ", {"last"}, false},
    {"a file of spaces", "    ", {}, false},
};

TEST(ItemReader, ReadsEveryCase) {
  for (const ItemCase& c : kCases) {
    SCOPED_TRACE(c.what);
    std::size_t next = 0;
    std::vector<std::string> items;
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      std::optional<std::string> item = read_next_item(c.bytes, next);
      // An assertion, because the next line dereferences the optional. It leaves the whole test,
      // so the rows after a missing item are not run.
      ASSERT_TRUE(item.has_value()) << "item " << i + 1;
      items.push_back(*item);
    }
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(at_end_of_items(c.bytes, next), c.at_end_after);
    // For "last\r\n   " the offset is 6 here. The failed read must leave it there and not skip the
    // three blanks, or at_end_of_items would change its answer from false to true.
    const std::size_t before = next;
    EXPECT_FALSE(read_next_item(c.bytes, next).has_value()) << "one item too many";
    EXPECT_EQ(next, before) << "a read past the end moves nothing";
  }
}

TEST(ItemReader, AtEndLooksOnlyAtTheNextByte) {
  // Two literals, because a hex escape takes in the hex digits that follow it, and c and d are
  // such digits. The five bytes have 1Ah at offset 2; offset 3 is past it and yet not an end, as
  // nothing before the offset counts.
  const std::string bytes = "ab\x1A" "cd";
  EXPECT_FALSE(at_end_of_items(bytes, 0));
  EXPECT_TRUE(at_end_of_items(bytes, 2));  // 1Ah
  EXPECT_FALSE(at_end_of_items(bytes, 3));
  EXPECT_TRUE(at_end_of_items(bytes, 5));
  EXPECT_TRUE(at_end_of_items(bytes, 99));
}

}  // namespace
}  // namespace lumo
