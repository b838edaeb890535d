// DEL and TYPE.
#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/dos/builtins.h"
#include "platform/dos/command_line.h"
#include "platform/dos/file_set.h"
#include "platform/dos/names.h"
#include "platform/dos/outputs.h"
#include "platform/machine.h"

namespace lumo {

namespace fs = std::filesystem;

namespace {
constexpr std::uintmax_t kTypeChunkBytes = 1 << 16;
}  // namespace

void run_del(BuiltinCall& call) {
  const auto args = command_line::plain_arguments(call.tail);
  if (args.empty()) {
    say(call.out, complaint::kRequiredParameter);
    return;
  }
  const FileSet set = find_files(call.machine.dos, args[0]);
  if (set.files.empty()) {
    say(call.out, complaint::kFileNotFound);
    return;
  }
  for (const fs::path& file : set.files) {
    std::error_code ec;
    if (!fs::remove(file, ec) || ec) say(call.out, complaint::kAccessDenied);
  }
}

void run_type(BuiltinCall& call) {
  const auto args = command_line::plain_arguments(call.tail);
  if (args.empty()) {
    say(call.out, complaint::kRequiredParameter);
    return;
  }
  const std::string& name = args[0];
  if (dos_names::has_wildcard(name)) {
    say(call.out, complaint::kInvalidFilename);
    return;
  }
  const auto file = call.machine.dos.existing(name);
  std::error_code ec;
  if (!file || fs::is_directory(*file, ec)) {
    say(call.out, std::string(complaint::kFileNotFoundDash) + dos_names::upper(name));
    return;
  }
  std::ifstream in(*file, std::ios::binary);
  if (!in) {
    say(call.out, complaint::kAccessDenied);
    return;
  }
  // TYPE writes everything before the first 1Ah and stops there, so a
  // SAUCE record after it never shows.
  std::error_code size_ec;
  const std::uintmax_t size = fs::file_size(*file, size_ec);
  std::vector<char> buffer(size_ec ? kTypeChunkBytes : std::min<std::uintmax_t>(size + 1, kTypeChunkBytes));
  for (;;) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    call.machine.work.spend_bytes(got, work_cost::kDiskByteNs);
    const std::string_view chunk(buffer.data(), got);
    const std::size_t eof = chunk.find('\x1a');
    call.out.write(chunk.substr(0, eof));
    if (eof != std::string_view::npos || !in) break;
  }
}

}  // namespace lumo
