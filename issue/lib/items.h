#pragma once
// The items of a list or article file, read by the programs' own reader
// (services/item_reader.h), with what the checks need to know of each.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/item_reader.h"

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

// The programs' own reader, with the source line each item starts on.
class ItemReader {
 public:
  explicit ItemReader(std::string_view bytes) : bytes_(bytes) {}

  bool at_end() const { return at_end_of_items(bytes_, pos_); }

  // False when nothing but blanks is left: the viewer's "Eingabe nach Dateiende".
  bool read(Item& item) {
    ItemShape shape;
    std::size_t next = pos_;
    std::optional<std::string> text = read_next_item(bytes_, next, &shape);
    if (!text) return false;
    count_lines(pos_, shape.start);
    item = Item{std::move(*text), line_, shape.quoted, shape.ended_by_comma, shape.text_after_quote};
    count_lines(shape.start, next);
    pos_ = next;
    return true;
  }

 private:
  // A CR (with the LF after it) or a LF on its own ends a line.
  void count_lines(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (bytes_[i] == '\r' || (bytes_[i] == '\n' && (i == 0 || bytes_[i - 1] != '\r'))) ++line_;
    }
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
