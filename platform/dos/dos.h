#pragma once
// The command interpreter and the DOS file names behind it. It runs
// in-process: the built-in commands and the outside programs of the
// emulation, never a host shell.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lumo {

class Machine;
class Output;

class Dos {
 public:
  explicit Dos(Machine& machine);

  // Drive C: is this host directory (the magazine's): "\" names it, ".."
  // never leaves it, and no name reaches a host file outside it. Setting
  // the root also makes it the current directory.
  void set_root(const std::filesystem::path& dir);
  const std::filesystem::path& root() const { return root_; }

  // The current directory, shared by the program and every command it runs.
  const std::filesystem::path& current_directory() const { return cwd_; }
  // Kept absolute and without a trailing separator; a directory outside the
  // root is refused (false, nothing changes).
  bool set_current_directory(const std::filesystem::path& dir);
  // A host path below the root as DOS shows it: "C:\DATA".
  std::string dos_display(const std::filesystem::path& path) const;

  // Environment variables (COMSPEC is the one that matters).
  std::map<std::string, std::string>& environment() { return environment_; }

  // True when COMSPEC is unset or names our built-in interpreter.
  bool interpreter_startable() const;

  // Runs one command line as "COMMAND.COM /C line" does. Complaints go
  // where the line's output goes; nothing is returned.
  void run(std::string_view line);

  // A DOS name (backslashes, ".", "..", any case) resolved against the
  // current directory, never above the root. existing(): the host path of
  // the file or directory that matches without regard to case, if any.
  // for_creation(): the host path where a new file of that name goes
  // (existing parts matched without regard to case, the last part as
  // written), if the name can be created at all. Both refuse names that
  // climb above C:\ and symbolic links that lead outside the root or
  // nowhere.
  std::optional<std::filesystem::path> existing(std::string_view dos_name) const;
  std::optional<std::filesystem::path> for_creation(std::string_view dos_name) const;

 private:
  std::optional<std::filesystem::path> resolve(std::string_view dos_name, bool for_creation) const;
  void execute(std::string_view text, Output& out);

  bool inside_root(const std::filesystem::path& path) const;

  Machine& machine_;
  std::filesystem::path root_;       // as given, absolute and normal
  std::filesystem::path real_root_;  // the same with every link resolved
  std::filesystem::path cwd_;
  std::map<std::string, std::string> environment_;
};

}  // namespace lumo
