#include "issue/lib/stub.h"

#include "platform/programs/program.h"

namespace lumo::issue {

std::string stub_file(std::string_view program, std::string_view text_for_people) {
  std::string out(kStubMagic);
  out += program;
  out += "\r\n";
  out += text_for_people;
  out += '\x1a';
  return out;
}

}  // namespace lumo::issue
