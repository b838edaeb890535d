#pragma once
// The built-in commands of the interpreter: one table, one row per name
// (aliases are rows of their own), one handler per command.
#include <string_view>

namespace lumo {

class Machine;
class Output;

struct BuiltinCall {
  Machine& machine;
  std::string_view tail;  // what follows the command's name ("..", " .\data")
  Output& out;
};

using BuiltinHandler = void (*)(BuiltinCall& call);

struct Builtin {
  std::string_view name;
  BuiltinHandler handler;
};

// The built-in of that name, without regard to case, or nullptr.
const Builtin* find_builtin(std::string_view name);

void run_md(BuiltinCall& call);
void run_cd(BuiltinCall& call);
void run_copy(BuiltinCall& call);
void run_del(BuiltinCall& call);
void run_type(BuiltinCall& call);
void run_mode(BuiltinCall& call);
void run_cls(BuiltinCall& call);

// The complaints, as DOS's interpreter words them.
namespace complaint {
inline constexpr std::string_view kBadCommand = "Bad command or file name";
inline constexpr std::string_view kDirectoryExists = "Directory already exists";
inline constexpr std::string_view kUnableToCreateDirectory = "Unable to create directory";
inline constexpr std::string_view kInvalidDirectory = "Invalid directory";
inline constexpr std::string_view kFileNotFound = "File not found";
inline constexpr std::string_view kFileNotFoundDash = "File not found - ";
inline constexpr std::string_view kInvalidFilename = "Invalid filename or file not found";
inline constexpr std::string_view kOntoItself = "File cannot be copied onto itself";
inline constexpr std::string_view kRequiredParameter = "Required parameter missing";
inline constexpr std::string_view kInvalidParameter = "Invalid parameter";
inline constexpr std::string_view kAccessDenied = "Access denied";
inline constexpr std::string_view kFileCreation = "File creation error";
}  // namespace complaint

}  // namespace lumo
