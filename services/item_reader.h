#pragma once
// The item format of list and article files: fields delimited by commas or
// line ends, optionally quoted. Pure functions over a file's bytes, so the
// runtime's channels and the tests share one reading.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumo {

inline constexpr char kEndOfFileByte = 0x1A;

// True when no byte, or the end-of-file byte 1Ah, is at `next`.
bool at_end_of_items(std::string_view bytes, std::size_t next);

// How a field stood in the file, for tools that check files before the
// programs read them.
struct ItemShape {
  std::size_t start = 0;          // its first byte, after the blanks before it
  bool quoted = false;
  bool ended_by_comma = false;    // a comma outside quotes ended it: the line goes on
  bool text_after_quote = false;  // bytes between the closing quote and the line end
};

// Reads the field that starts at `next` and moves `next` past it and its
// delimiter. nullopt (and `next` unchanged) when only spaces are left before
// the end of the file: reading past the end.
std::optional<std::string> read_next_item(std::string_view bytes, std::size_t& next, ItemShape* shape = nullptr);

}  // namespace lumo
