#pragma once
// Screen texts are written in the sources as UTF-8 ("╔═╗", "▒", "■") and
// turned into their code page 437 bytes once.
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace lumo {

class Cp437Text {
 public:
  explicit Cp437Text(std::string_view utf8) : bytes_(utf8_to_cp437(utf8)) {}
  operator std::string_view() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::string bytes_;
};

}  // namespace lumo
