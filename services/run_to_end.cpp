#include "services/run_to_end.h"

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
  data_directory.remove();
  return end;
}

}  // namespace lumo
