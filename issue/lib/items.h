#pragma once
// The items of a list or article file, read the way the viewer reads them:
// a field ends at a comma or CR (a CR's LF is taken with it), a field that
// opens with a double quote runs to the next one, leading blanks go, and
// a file ends at its last byte or at 1Ah.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::issue {

struct Item {
  std::string text;
  int line = 1;                   // the source line the item starts on
  bool quoted = false;
  bool ended_by_comma = false;    // a comma outside quotes ended it: the line goes on
  bool text_after_quote = false;  // bytes between the closing quote and the line end
};

struct ItemRead {
  std::vector<Item> items;        // every item read until at_end was true
  bool read_past_end = false;     // a read found no item (only blanks were left)
};

class ItemReader {
 public:
  explicit ItemReader(std::string_view bytes) : bytes_(bytes) {}

  bool at_end() const { return pos_ >= bytes_.size() || bytes_[pos_] == '\x1a'; }

  // False when nothing but blanks is left: the viewer's "Eingabe nach Dateiende".
  bool read(Item& item) {
    item = Item{};
    while (!at_end() && bytes_[pos_] == ' ') ++pos_;
    if (at_end()) return false;
    item.line = line_;
    if (bytes_[pos_] == '"') {
      read_quoted(item);
    } else {
      read_plain(item);
    }
    return true;
  }

 private:
  char peek() const { return at_end() ? '\0' : bytes_[pos_]; }

  void take_line_end() {
    ++pos_;  // the CR
    ++line_;
    if (peek() == '\n') ++pos_;
  }

  void read_quoted(Item& item) {
    item.quoted = true;
    ++pos_;
    while (!at_end() && bytes_[pos_] != '"') {
      const char c = bytes_[pos_++];
      if (c == '\n') ++line_;
      if (c != '\0') item.text.push_back(c);
    }
    if (!at_end()) ++pos_;  // the closing quote
    while (peek() == ' ') ++pos_;
    if (peek() == ',') {
      ++pos_;
      item.ended_by_comma = true;
    } else if (peek() == '\r') {
      take_line_end();
    } else if (!at_end()) {
      item.text_after_quote = true;  // what follows starts the next field
    }
  }

  void read_plain(Item& item) {
    while (!at_end()) {
      const char c = bytes_[pos_];
      if (c == ',') {
        ++pos_;
        item.ended_by_comma = true;
        break;
      }
      if (c == '\r') {
        take_line_end();
        break;
      }
      ++pos_;
      if (c == '\n') {
        ++line_;
        continue;  // a LF not after a CR ends nothing
      }
      if (c != '\0') item.text.push_back(c);
    }
    std::size_t first = 0;
    while (first < item.text.size() && (item.text[first] == '\t' || item.text[first] == '\n')) ++first;
    item.text.erase(0, first);
    while (!item.text.empty() && item.text.back() == ' ') item.text.pop_back();
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// Reads as the pager does: an item, then the end test, until the end.
inline ItemRead read_items(std::string_view bytes) {
  ItemRead result;
  ItemReader reader(bytes);
  while (!reader.at_end()) {
    Item item;
    if (!reader.read(item)) {
      result.read_past_end = true;
      break;
    }
    result.items.push_back(std::move(item));
  }
  return result;
}

}  // namespace lumo::issue
