/*
 * Passes the program name to make_stub and returns its bytes.
 */
#include "issue/lib/stub.h"

#include "platform/programs/program.h"

namespace lumo::issue {

std::string stub_file(std::string_view program) { return make_stub(program); }

}  // namespace lumo::issue
