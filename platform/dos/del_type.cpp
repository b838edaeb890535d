// DEL and TYPE.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/dos/builtins.h"
#include "platform/dos/command_line.h"
#include "platform/dos/file_set.h"
#include "platform/dos/names.h"
#include "platform/dos/outputs.h"
#include "platform/machine.h"
#include "platform/regular_file.h"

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
  // Only a regular file of bounded size: a FIFO, a device or a directory is
  // no file to type.
  FileRefusal why = FileRefusal::missing;
  const int fd = file ? open_regular_file(*file, kMaxTypeBytes, &why) : -1;
  if (fd < 0) {
    say(call.out, why == FileRefusal::too_large
                      ? std::string(complaint::kAccessDenied)
                      : std::string(complaint::kFileNotFoundDash) + dos_names::upper(name));
    return;
  }
  // TYPE writes everything before the first 1Ah and stops there, so a
  // SAUCE record after it never shows.
  std::vector<char> buffer(kTypeChunkBytes);
  std::uintmax_t left = kMaxTypeBytes;  // the file may grow while it is typed
  while (left > 0) {
    const ssize_t got = ::read(fd, buffer.data(), std::min<std::uintmax_t>(buffer.size(), left));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    left -= static_cast<std::uintmax_t>(got);
    call.machine.work.spend_bytes(static_cast<std::size_t>(got), work_cost::kDiskByteNs);
    const std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
    const std::size_t eof = chunk.find('\x1a');
    call.out.write(chunk.substr(0, eof));
    if (eof != std::string_view::npos) break;
  }
  ::close(fd);
}

}  // namespace lumo
