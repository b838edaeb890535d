// textedition: writes its lines where the cursor stands (plain text into a
// pipe or a file).
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "platform/host_shared/exit_guard.h"
#include "platform/host_shared/host_choice.h"
#include "platform/program_options.h"
#include "platform/run_on_host.h"
#include "services/issue_unpack.h"
#include "services/leftovers.h"
#include "textedition/textedition.h"

namespace {

constexpr const char* kDescription = R"(Writes the plain-text edition of THE LUMO MAGAZINE, issue #1: run it in
a magazine directory (one that holds data.dat), and it leaves lumo01.asc
there. The file is in code page 437 with CR LF line ends, as DOS wrote it;
to read it in a UTF-8 terminal:
  iconv -f CP437 -t UTF-8 lumo01.asc | less

Files:
  data.dat     read in the current directory
  data/        made while it runs and removed again; a data/ it did not
               make is never touched: it refuses to start
  lumo01.asc   written (an older one is overwritten)

Exit status:
  0   lumo01.asc was written (or a failure report ended the run)
  1   no lumo01.asc came out (no data.dat, or none in it: the last line
      says "was not created"), or it could not start (a foreign data/, or
      no data/ could be made)
  2   a bad command line
  70  an internal error
  130 Ctrl-C; 128+N on signal N
)";

}  // namespace

int main(int argc, char** argv) {
  lumo::ProgramOptions options("textedition", "[OPTION]...", kDescription);
  if (const auto code = options.parse(argc, argv)) return *code;

  std::error_code ec;
  const std::filesystem::path start = std::filesystem::current_path(ec);
  if (ec) {
    std::cerr << "textedition: cannot tell the current directory: " << ec.message() << '\n';
    return 1;
  }
  if (const auto refusal = lumo::path_too_long(start, "textedition")) {
    std::cerr << *refusal << '\n';
    return 1;
  }
  if (!lumo::prepare_start(start, "textedition")) return 1;

  // Interrupt signals remove the data directory and end the program at once.
  lumo::exit_guard::set_clean_up([] { lumo::remove_claimed_data_directory(); });
  // The host writes the screen's rows as lines, the last ones when it is left.
  const lumo::MadeHost made = lumo::make_host(lumo::HostKind::lines);
  return lumo::run_on_host(*made.host, {"textedition", "", start}, lumo::run_textedition_program);
}
