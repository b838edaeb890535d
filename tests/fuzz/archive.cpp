// data.exe's unpack over any archive file. Whatever the archive holds, only
// plain files and directories appear, only below the directory it unpacks
// into, and no temporary file stays.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/dos/outputs.h"
#include "platform/headless_host.h"
#include "platform/machine.h"
#include "platform/programs/program.h"
#include "tests/fuzz/scratch.h"

namespace fs = std::filesystem;

namespace {

// Only plain files and directories, none of them a temporary file.
bool only_plain_entries(const fs::path& dir) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it); it.increment(ec)) {
    const fs::file_type type = it->symlink_status(ec).type();
    if (type != fs::file_type::regular && type != fs::file_type::directory) return false;
    if (it->path().filename().string().starts_with(".lumo-")) return false;
  }
  return !ec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const lumo::fuzz::Scratch& scratch = lumo::fuzz::scratch();
  scratch.empty();
  const fs::path archive = scratch.root() / "data.exe";
  const fs::path into = scratch.root() / "data";
  std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                  static_cast<std::streamsize>(size));
  fs::create_directory(into);

  lumo::HeadlessHost host;
  lumo::Machine machine(host, into);
  lumo::NulOutput out;
  lumo::ProgramCall call{machine, "a", {"a"}, out, archive};
  lumo::find_program("sfx")->entry(call);

  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(scratch.root())) {
    (void)entry;
    ++entries;
  }
  if (entries != 2 || !only_plain_entries(into)) std::abort();
  return 0;
}
