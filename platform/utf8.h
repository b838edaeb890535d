#pragma once
// UTF-8, decoded one character at a time and checked: every continuation
// byte must be one, and overlong forms, surrogates and code points past
// U+10FFFF are refused. Text from terminals and from the tests' captures
// is read with this, so a broken byte never swallows the bytes after it.
#include <cstddef>
#include <string_view>

namespace lumo {

struct Utf8Char {
  enum class Kind {
    character,   // `code_point`, `length` bytes long
    incomplete,  // the bytes end inside a character that may still be whole
    invalid,     // `length` bytes that make no character: skip them
  };
  Kind kind = Kind::invalid;
  char32_t code_point = 0;
  std::size_t length = 1;
};

// The character that starts at `pos` (which must be inside `bytes`). An
// invalid sequence is as long as its valid start, so the byte that broke it
// begins the next character.
Utf8Char decode_utf8(std::string_view bytes, std::size_t pos = 0);

}  // namespace lumo
