#include "platform/dos/dos.h"

#include <memory>

#include "platform/dos/builtins.h"
#include "platform/dos/command_line.h"
#include "platform/dos/loader.h"
#include "platform/dos/names.h"
#include "platform/dos/outputs.h"
#include "platform/machine.h"

namespace lumo {

namespace fs = std::filesystem;

namespace {

// Keys typed while a command line runs go to its program, also when the
// program leaves by an exception.
class CommandRunning {
 public:
  explicit CommandRunning(Keyboard& keyboard) : keyboard_(keyboard) {
    keyboard_.set_command_running(true);
  }
  ~CommandRunning() { keyboard_.set_command_running(false); }
  CommandRunning(const CommandRunning&) = delete;
  CommandRunning& operator=(const CommandRunning&) = delete;

 private:
  Keyboard& keyboard_;
};

fs::path normalized(const fs::path& dir) {
  fs::path path = fs::absolute(dir).lexically_normal();
  if (!path.has_filename() && path != path.root_path()) path = path.parent_path();
  return path;
}

// DOS ignores trailing dots of a name: "DATA." is "DATA".
std::string without_trailing_dots(const std::string& part) {
  if (part.find_first_not_of('.') == std::string::npos) return part;
  return part.substr(0, part.find_last_not_of('.') + 1);
}

bool is_drive_change(std::string_view word) { return word.size() == 2 && word[1] == ':'; }

}  // namespace

Dos::Dos(Machine& machine) : machine_(machine) {}

void Dos::set_root(const fs::path& dir) {
  root_ = normalized(dir);
  std::error_code ec;
  real_root_ = fs::weakly_canonical(root_, ec);
  if (ec) real_root_ = root_;
  cwd_ = root_;
}

bool Dos::set_current_directory(const fs::path& dir) {
  fs::path path = normalized(dir);
  const fs::path below = path.lexically_relative(root_);
  if (below.empty() || *below.begin() == "..") return false;
  cwd_ = std::move(path);
  return true;
}

std::string Dos::dos_display(const fs::path& path) const {
  std::string out = "C:";
  const fs::path below = path.lexically_relative(root_);
  for (const auto& part : below) {
    if (part == ".") continue;
    out += '\\';
    out += dos_names::upper(part.string());
  }
  if (out == "C:") out += '\\';
  return out;
}

// A symbolic link met on the way is followed only when what it leads to
// exists and lies below the real root.
bool Dos::inside_root(const fs::path& path) const {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return true;
  const fs::path target = fs::canonical(path, ec);
  if (ec) return false;
  const fs::path below = target.lexically_relative(real_root_);
  return !below.empty() && *below.begin() != "..";
}

bool Dos::interpreter_startable() const {
  const auto found = environment_.find("COMSPEC");
  if (found == environment_.end()) return true;
  const std::string name = dos_names::split_last(command_line::trim(found->second)).name;
  return dos_names::iequals(name, "COMMAND.COM");
}

std::optional<fs::path> Dos::resolve(std::string_view dos_name, bool for_creation) const {
  // A name ends at a NUL byte, as DOS's own names do. The host would cut it
  // there too, but only after "..<NUL>" had passed below as a plain name.
  dos_name = dos_name.substr(0, dos_name.find('\0'));
  const dos_names::DosPath path = dos_names::split_path(dos_name);
  // A bare drive is its current directory, as "C:" names it in DOS.
  if (!path.absolute && path.parts.empty()) return path.drive ? std::optional(cwd_) : std::nullopt;
  fs::path at = path.absolute ? root_ : cwd_;
  for (const std::string& raw : path.parts) {
    const std::string part = without_trailing_dots(raw);
    if (part == ".") continue;
    if (part == "..") {
      // The root has no parent: "cd .." there fails as it does in DOS.
      if (at == root_) return std::nullopt;
      at = at.parent_path();
      continue;
    }
    if (auto next = dos_names::find_entry(at, part)) {
      if (!inside_root(*next)) return std::nullopt;
      at = std::move(*next);
    } else if (for_creation) {
      at /= part;
    } else {
      return std::nullopt;
    }
  }
  return at;
}

std::optional<fs::path> Dos::existing(std::string_view dos_name) const {
  return resolve(dos_name, false);
}

std::optional<fs::path> Dos::for_creation(std::string_view dos_name) const {
  return resolve(dos_name, true);
}

void Dos::run(std::string_view line) {
  const CommandRunning running(machine_.keyboard);
  machine_.work.spend(work_cost::kProgramStartNs);  // COMMAND.COM /C is loaded for every line
  const command_line::Line parsed = command_line::take_redirections(line);
  ConsoleOutput console(machine_.console);
  if (parsed.empty_redirection) {
    say(console, complaint::kFileCreation);
    return;
  }
  if (!parsed.output || dos_names::iequals(parsed.output->name, "CON")) {
    execute(parsed.text, console);
    return;
  }
  if (dos_names::is_nul_device(parsed.output->name)) {
    NulOutput nul;
    execute(parsed.text, nul);
    return;
  }
  const auto target = for_creation(parsed.output->name);
  if (!target) {
    say(console, complaint::kFileCreation);
    return;
  }
  FileOutput file(*target, parsed.output->append);
  if (!file.is_open()) {
    say(console, complaint::kFileCreation);
    return;
  }
  execute(parsed.text, file);
}

void Dos::execute(std::string_view text, Output& out) {
  const auto command = command_line::split_command(text);
  if (!command || is_drive_change(command->word)) return;  // there is one drive
  if (const Builtin* builtin = find_builtin(command->name)) {
    BuiltinCall call{machine_, command->builtin_tail, out};
    builtin->handler(call);
    return;
  }
  run_outside_program(machine_, command->word, command->tail, out);
}

}  // namespace lumo
