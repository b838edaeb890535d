// magview: the viewer in the reader's terminal.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>

#include "platform/machine.h"
#include "platform/terminal/real_host.h"
#include "services/runtime.h"
#include "services/data_directory.h"
#include "viewer/flow.h"

int main() {
  if (const auto reason = lumo::RealHost::unusable_reason()) {
    std::cerr << "magview: " << *reason << '\n';
    return 1;
  }
  std::error_code ec;
  const std::filesystem::path start = std::filesystem::current_path(ec);
  if (ec) {
    std::cerr << "magview: cannot tell the current directory: " << ec.message() << '\n';
    return 1;
  }
  if (const auto refusal = lumo::prepare_data_directory(start, "magview")) {
    std::cerr << *refusal << '\n';
    return 1;
  }

  lumo::RealHost host;
  lumo::Machine machine(host, start);
  if (const char* comspec = std::getenv("COMSPEC")) machine.dos.environment()["COMSPEC"] = comspec;
  lumo::Runtime runtime(machine);
  lumo::Viewer viewer(runtime);

  host.enter();
  try {
    lumo::run_magview(viewer);
  } catch (const lumo::ProgramEnd& end) {
    // The closing art and the sign-off stay visible above the prompt.
    host.leave(&machine.display);
    return end.exit_code;
  } catch (const lumo::Interrupted& interrupt) {
    host.leave(nullptr);
    lumo::remove_own_data_directory(start);
    return interrupt.exit_code();
  } catch (const std::exception& error) {
    host.leave(nullptr);
    lumo::remove_own_data_directory(start);
    std::cerr << "magview: internal error: " << error.what() << '\n';
    return 70;
  }
  host.leave(&machine.display);
  return 0;
}
