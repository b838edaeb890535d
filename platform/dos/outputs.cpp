/*
 * Sends a command's text to the console or to a file descriptor that its object opens and closes
 * itself. When the open fails the descriptor stays negative, and both the writes and the close
 * then do nothing.
 */
#include "platform/dos/outputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"
#include "platform/fd_io.h"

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
  if (fd_ >= 0) write_fully(fd_, bytes);  // a full disk loses the rest, as DOS's redirection did
}

void say(Output& out, std::string_view line) {
  out.write(line);
  out.write("\r\n");
}

}  // namespace lumo
