/*
 * Runs the program, turns the exception it leaves by into an exit code and a note of how it ended,
 * and only then removes the data directory.
 */
#include "services/run_to_end.h"

#include <cstring>
#include <exception>

#include "platform/host.h"
#include "services/failure.h"

namespace lumo {

RunEnd run_to_end(DataDirectory& data_directory, const std::function<void()>& program) {
  RunEnd end;
  try {
    program();
  } catch (const ProgramEnd& program_end) {
    end.exit_code = program_end.exit_code;
  } catch (const Interrupted& interrupt) {
    end.exit_code = interrupt.exit_code();
    end.ended_itself = false;
  } catch (const std::exception& error) {
    end.exit_code = 70;
    end.ended_itself = false;
    end.internal_error = error.what();
  }
  // A failed removal is reported through left_behind alone; the exit code set above stays as it
  // is.
  if (!data_directory.remove()) {
    end.left_behind = "could not remove its data directory " + data_directory.path().string() + ": " +
                      std::strerror(data_directory.remove_error()) +
                      " (it holds only what the run unpacked; the next start removes it)";
  }
  return end;
}

}  // namespace lumo
