// Command lines as the interpreter takes them apart: redirections, the
// command word and its tail, arguments, DOS names and wildcards (matched
// against a folder of a few names).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "platform/dos/command_line.h"
#include "platform/dos/names.h"
#include "tests/fuzz/scratch.h"

namespace {

namespace names = lumo::dos_names;

const std::filesystem::path& folder() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path root = lumo::fuzz::scratch().root();
    for (const char* name : {"DATA.EXE", "data.dat", "I.dat", "i.DAT", "arVII.dat", "bv", "1.S3M",
                             ".lumo-run", "long-name.text", "a.b.c"}) {
      std::ofstream(root / name) << name;
    }
    std::filesystem::create_directory(root / "sub");
    return root;
  }();
  return dir;
}

bool blank_or_arrow(char c) { return c == ' ' || c == '\t' || c == '<' || c == '>'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto parsed = lumo::command_line::take_redirections(line);
  // No redirection is left for the command to see, and a redirection's
  // name is one word.
  if (parsed.text.find_first_of("<>") != std::string::npos) std::abort();
  if (parsed.output) {
    const std::string& name = parsed.output->name;
    if (name.empty() || std::any_of(name.begin(), name.end(), blank_or_arrow)) std::abort();
    names::is_nul_device(name);
  }
  if (const auto command = lumo::command_line::split_command(parsed.text)) {
    lumo::command_line::plain_arguments(command->tail);
    lumo::command_line::split_blanks(command->tail);
    for (const std::string& arg : lumo::command_line::split_arguments(command->builtin_tail)) {
      const auto path = names::split_path(arg);
      const auto last = names::split_last(arg);
      if (last.dir + last.name != arg) std::abort();
      if (names::has_wildcard(last.name)) {
        for (const auto& found : names::matching_entries(folder(), last.name)) {
          if (found.parent_path() != folder()) std::abort();
        }
      } else if (!path.parts.empty()) {
        if (const auto found = names::find_entry(folder(), path.parts.back())) {
          // A part never names anything but an entry of the folder.
          if (found->parent_path() != folder() || found->filename() == "." || found->filename() == "..") {
            std::abort();
          }
        }
      }
    }
  }
  return 0;
}
