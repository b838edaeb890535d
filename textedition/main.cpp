// textedition: writes its lines where the cursor stands (plain text into a
// pipe or a file).
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>

#include "platform/machine.h"
#include "platform/terminal/line_host.h"
#include "services/runtime.h"
#include "textedition/textedition.h"
#include "services/data_directory.h"

int main() {
  std::error_code ec;
  const std::filesystem::path start = std::filesystem::current_path(ec);
  if (ec) {
    std::cerr << "textedition: cannot tell the current directory: " << ec.message() << '\n';
    return 1;
  }
  if (const auto refusal = lumo::prepare_data_directory(start, "textedition")) {
    std::cerr << *refusal << '\n';
    return 1;
  }

  lumo::LineHost host;
  lumo::Machine machine(host, start);
  if (const char* comspec = std::getenv("COMSPEC")) machine.dos.environment()["COMSPEC"] = comspec;
  lumo::Runtime runtime(machine);
  // The host writes the screen's rows as lines; finish() writes the last ones.
  int exit_code = 0;
  try {
    lumo::run_textedition(runtime);
  } catch (const lumo::ProgramEnd& end) {
    exit_code = end.exit_code;
  } catch (const lumo::Interrupted& interrupt) {
    lumo::remove_own_data_directory(start);
    exit_code = interrupt.exit_code();
  } catch (const std::exception& error) {
    lumo::remove_own_data_directory(start);
    std::cerr << "textedition: internal error: " << error.what() << '\n';
    exit_code = 70;
  }
  host.finish();
  return exit_code;
}
