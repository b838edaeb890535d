/*
 * Looks up the interpreter's built-in commands by name and carries out those that make or change
 * directories, reset the screen mode or clear the screen. A caller gets a table row from
 * find_builtin and calls its handler with a BuiltinCall. Handlers return nothing: a failure shows
 * only as a complaint written to call.out.
 */
#include "platform/dos/builtins.h"

#include <array>
#include <system_error>

#include "platform/dos/command_line.h"
#include "platform/dos/names.h"
#include "platform/dos/outputs.h"
#include "platform/machine.h"

namespace lumo {

namespace fs = std::filesystem;

namespace {

// The size is written out: removing a row without lowering it leaves an entry with an empty name
// and a null handler.
constexpr std::array<Builtin, 10> kBuiltins = {{
    {"md", run_md},
    {"mkdir", run_md},
    {"cd", run_cd},
    {"chdir", run_cd},
    {"copy", run_copy},
    {"del", run_del},
    {"erase", run_del},
    {"type", run_type},
    {"mode", run_mode},
    {"cls", run_cls},
}};

}  // namespace

const Builtin* find_builtin(std::string_view name) {
  for (const Builtin& builtin : kBuiltins) {
    if (dos_names::iequals(builtin.name, name)) return &builtin;
  }
  return nullptr;
}

void run_cls(BuiltinCall& call) {
  call.machine.display.clear_rows(1, Display::kRows, 0x07);
  call.machine.display.set_hardware_cursor(1, 1);
}

void run_md(BuiltinCall& call) {
  const auto args = command_line::plain_arguments(call.tail);
  if (args.empty()) {
    say(call.out, complaint::kRequiredParameter);
    return;
  }
  Dos& dos = call.machine.dos;
  if (dos.existing(args[0])) {
    say(call.out, complaint::kDirectoryExists);
    return;
  }
  const auto target = dos.for_creation(args[0]);
  std::error_code ec;
  // create_directory makes the last level only, so a missing parent ends here. The error_code
  // overload reports failure without throwing.
  if (!target || !fs::create_directory(*target, ec) || ec) {
    say(call.out, complaint::kUnableToCreateDirectory);
    return;
  }
  call.machine.work.spend(work_cost::kFileCreationNs);
}

void run_cd(BuiltinCall& call) {
  const auto args = command_line::plain_arguments(call.tail);
  Dos& dos = call.machine.dos;
  if (args.empty()) {
    say(call.out, dos.dos_display(dos.current_directory()));
    return;
  }
  const auto dir = dos.existing(args[0]);
  std::error_code ec;
  // The order matters: dir is tested before it is dereferenced, and the current directory changes
  // only once the target is known to be a directory.
  if (!dir || !fs::is_directory(*dir, ec) || !dos.set_current_directory(*dir)) {
    say(call.out, complaint::kInvalidDirectory);
  }
}

void run_mode(BuiltinCall& call) {
  const auto args = command_line::plain_arguments(call.tail);
  // The three names have the same effect, and only the first argument is looked at.
  const bool text_mode = !args.empty() && (dos_names::iequals(args[0], "co80") ||
                                           dos_names::iequals(args[0], "bw80") ||
                                           dos_names::iequals(args[0], "80"));
  if (!text_mode) {
    say(call.out, args.empty() ? complaint::kRequiredParameter : complaint::kInvalidParameter);
    return;
  }
  // The ANSI driver's attribute and saved position are its own and stay.
  call.machine.display.mode_reset();
}

}  // namespace lumo
