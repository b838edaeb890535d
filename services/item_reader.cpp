#include "services/item_reader.h"

#include <string>

namespace lumo {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kNul = '\0';

class Cursor {
 public:
  Cursor(std::string_view bytes, std::size_t next) : bytes_(bytes), next_(next) {}
  bool at_end() const { return at_end_of_items(bytes_, next_); }
  char peek() const { return bytes_[next_]; }
  void advance() { ++next_; }
  std::size_t next() const { return next_; }

  // Spaces only: a NUL is no blank, it starts a field (and is dropped there).
  void skip_spaces() {
    while (!at_end() && peek() == ' ') advance();
  }
  // A CR, and the LF after it.
  void consume_line_end() {
    advance();
    if (!at_end() && peek() == kLf) advance();
  }

 private:
  std::string_view bytes_;
  std::size_t next_ = 0;
};

std::string read_quoted(Cursor& in, ItemShape& shape) {
  in.advance();  // the opening quote
  std::string field;
  while (!in.at_end() && in.peek() != '"') {
    if (in.peek() != kNul) field += in.peek();
    in.advance();
  }
  if (!in.at_end()) in.advance();  // the closing quote
  in.skip_spaces();
  if (!in.at_end() && in.peek() == ',') {
    in.advance();
    shape.ended_by_comma = true;
  } else if (!in.at_end() && in.peek() == kCr) {
    in.consume_line_end();
  } else if (!in.at_end()) {
    shape.text_after_quote = true;  // what follows starts the next field
  }
  return field;
}

std::string read_unquoted(Cursor& in, ItemShape& shape) {
  std::string field;
  while (!in.at_end()) {
    const char byte = in.peek();
    if (byte == ',') {
      in.advance();
      shape.ended_by_comma = true;
      break;
    }
    if (byte == kCr) {
      in.consume_line_end();
      break;
    }
    // A LF that follows no CR belongs to no line end: it is dropped.
    if (byte != kLf) field += byte;
    in.advance();
  }
  // The steps in their order: the blanks at the ends go first, the NUL
  // bytes after, so a NUL shields the tabs after it and the spaces before it.
  const std::size_t first = field.find_first_not_of('\t');
  field.erase(0, first == std::string::npos ? field.size() : first);
  const std::size_t last = field.find_last_not_of(' ');
  field.erase(last == std::string::npos ? 0 : last + 1);
  std::erase(field, kNul);
  return field;
}

}  // namespace

bool at_end_of_items(std::string_view bytes, std::size_t next) {
  return next >= bytes.size() || bytes[next] == kEndOfFileByte;
}

std::optional<std::string> read_next_item(std::string_view bytes, std::size_t& next, ItemShape* shape) {
  Cursor in(bytes, next);
  in.skip_spaces();
  if (in.at_end()) return std::nullopt;
  ItemShape seen;
  seen.start = in.next();
  seen.quoted = in.peek() == '"';
  std::string field = seen.quoted ? read_quoted(in, seen) : read_unquoted(in, seen);
  next = in.next();
  if (shape != nullptr) *shape = seen;
  return field;
}

}  // namespace lumo
