#include "platform/dos/outputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"

namespace lumo {

void ConsoleOutput::write(std::string_view bytes) { console_.write(bytes); }

FileOutput::FileOutput(const std::filesystem::path& file, bool append) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  fd_ = ::open(file.c_str(), flags, 0666);
}

FileOutput::~FileOutput() {
  if (fd_ >= 0) ::close(fd_);
}

void FileOutput::write(std::string_view bytes) {
  while (fd_ >= 0 && !bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // a full disk loses the rest, as DOS's redirection did
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void say(Output& out, std::string_view line) {
  out.write(line);
  out.write("\r\n");
}

}  // namespace lumo
