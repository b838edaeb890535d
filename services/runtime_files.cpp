// Text files on numbered channels, read item by item.
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/regular_file.h"
#include "services/item_reader.h"
#include "services/runtime.h"

namespace lumo {
namespace {

std::string place(const char* operation, int channel) {
  return std::string(operation) + " #" + std::to_string(channel);
}

bool channel_in_range(int channel) { return channel >= 1 && channel <= Runtime::kChannels; }

// The directory part of a DOS name ("" when it has none).
std::string_view directory_part(std::string_view dos_name) {
  const std::size_t slash = dos_name.find_last_of("\\/");
  if (slash == std::string_view::npos) return {};
  // "DIR\SUB\A.TXT" gives "DIR\SUB". For "\A.TXT" the slash itself is kept, since an empty result
  // would mean that the name has no directory part.
  return slash == 0 ? dos_name.substr(0, 1) : dos_name.substr(0, slash);
}

// A regular file of at most kMaxListBytes, read whole; anything else (a
// FIFO, a device, a directory, a file grown past the cap) is no file.
std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
  const int fd = open_regular_file(file, kMaxListBytes);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[1 << 16];
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A signal that arrives before any byte was read is no error, so the read is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
    // The size was checked at open, but the file may grow while it is read. Checking after each
    // block keeps the string at most one buffer above the cap.
    if (bytes.size() > kMaxListBytes) {
      ok = false;
      break;
    }
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return bytes;
}

}  // namespace

Runtime::Channel& Runtime::open_channel(int channel, const char* operation) {
  // The range test must come first, as it guards the index. fail() throws, so the return below is
  // reached only with an open channel.
  if (!channel_in_range(channel) || !channels_[channel]) {
    fail(failure_text::kBadFileNumber, place(operation, channel));
  }
  return *channels_[channel];
}

void Runtime::open_input(std::string_view name, int channel) {
  // step() may throw a hot-key handover; it comes before the checks and the opening, so the
  // channels are then still untouched.
  step();
  const std::string where = std::string("open_input ") + std::string(name) + " #" +
                            std::to_string(channel);
  if (!channel_in_range(channel)) fail(failure_text::kIllegalCall, where);
  if (channels_[channel]) fail(failure_text::kFileAlreadyOpen, where);

  std::optional<std::filesystem::path> file;
  std::optional<std::string> bytes;
  bool directory_missing = false;
  try {
    file = machine_.dos.existing(name);
    if (file) bytes = read_whole_file(*file);
    const std::string_view directory = directory_part(name);
    // The path is to blame only when the name has a directory part and that part does not exist
    // either. A name that exists but cannot be read whole, such as a directory, is reported as
    // file not found.
    directory_missing = !file && !directory.empty() && !machine_.dos.existing(directory);
  } catch (const std::filesystem::filesystem_error&) {
    // directory_missing is still false here, so this too ends as file not found.
    bytes.reset();
  }
  if (!bytes) {
    fail(directory_missing ? failure_text::kPathNotFound : failure_text::kFileNotFound, where);
  }
  channels_[channel] = Channel{std::move(*bytes), 0};
}

std::string Runtime::read_item(int channel) {
  step();
  Channel& open = open_channel(channel, "read_item");
  std::optional<std::string> item = read_next_item(open.bytes, open.next);
  if (!item) fail(failure_text::kInputPastEnd, place("read_item", channel));
  return std::move(*item);
}

bool Runtime::at_end(int channel) {
  step();
  const Channel& open = open_channel(channel, "at_end");
  return at_end_of_items(open.bytes, open.next);
}

std::int64_t Runtime::file_position(int channel) {
  step();
  const Channel& open = open_channel(channel, "file_position");
  // Positions count from 1 and offsets from 0, so a position handed to seek_position leads back to
  // the same byte.
  return static_cast<std::int64_t>(open.next) + 1;
}

void Runtime::seek_position(int channel, std::int64_t position) {
  step();
  Channel& open = open_channel(channel, "seek_position");
  if (position < 1) {
    fail(failure_text::kIllegalCall,
         place("seek_position", channel) + " " + std::to_string(position));
  }
  // Past the end is allowed: the channel is then at its end.
  open.next = static_cast<std::size_t>(position - 1);
}

void Runtime::close_file(int channel) {
  step();
  // Closing a channel that is out of range or not open does nothing and is no failure.
  if (channel_in_range(channel)) channels_[channel].reset();
}

void Runtime::close_all() {
  step();
  for (auto& channel : channels_) channel.reset();
}

}  // namespace lumo
