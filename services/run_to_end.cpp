#include "services/run_to_end.h"

#include <exception>

#include "platform/host.h"
#include "services/data_directory.h"
#include "services/failure.h"

namespace lumo {

RunEnd run_to_end(const std::function<void()>& program) {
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
  remove_own_data_directory();
  return end;
}

}  // namespace lumo
