/*
 * Turns bytes from a terminal descriptor into input events, sleeping in one ppoll over it and the
 * self-pipe. read_until shortens its sleep to the decoder's deadline, drains the pipe, decodes
 * what can be read and last expires a held sequence that is due, so its events follow those just
 * read.
 */
#include "platform/terminal/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/host.h"
#include "platform/host_shared/system_clock.h"

namespace lumo {

TerminalInput::TerminalInput(int in_fd, std::function<std::int64_t()> clock)
    : in_fd_(in_fd), clock_(std::move(clock)) {}

bool TerminalInput::read_available(std::vector<InputEvent>& out, bool& got_any) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(in_fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // EAGAIN only means no bytes for now; read_until reports other errors as the end.
    if (got < 0) return errno == EAGAIN;
    if (got == 0) return true;  // VMIN 0: nothing more for now
    got_any = true;
    const std::vector<InputEvent> events =
        decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(got)), clock_());
    out.insert(out.end(), events.begin(), events.end());
    // A full buffer may have left bytes behind, so only then is there another read.
    if (static_cast<std::size_t>(got) < sizeof buffer) return true;
  }
}

TerminalInput::Read TerminalInput::read_until(std::int64_t wake_us) {
  Read read;
  const std::int64_t now = clock_();
  if (const auto escape = decoder_.timeout_deadline_us()) wake_us = std::min(wake_us, *escape);
  pollfd fds[2] = {{in_fd_, POLLIN, 0}, {wake_.read_fd(), POLLIN, 0}};
  const timespec timeout = timespec_from_us(std::max<std::int64_t>(0, wake_us - now));
  const int ready = ::ppoll(fds, wake_.read_fd() >= 0 ? 2 : 1, wake_us == Host::kForever ? nullptr : &timeout, nullptr);
  if (ready < 0) {
    // EINTR is a signal, not an end: the caller gets an empty result.
    read.ended = errno != EINTR;
    return read;
  }
  if (ready > 0 && (fds[1].revents & POLLIN) != 0) wake_.drain();
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
    bool got_any = false;
    const bool readable = (fds[0].revents & POLLIN) == 0 || read_available(read.events, got_any);
    // A hang-up that left nothing to read: every later poll would return at once.
    const bool hung_up = (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && !got_any;
    read.ended = !readable || hung_up;
  }
  // Asked again, because the bytes just read may have completed the held sequence or begun
  // another.
  if (const auto escape = decoder_.timeout_deadline_us(); escape && clock_() >= *escape) {
    const std::vector<InputEvent> expired = decoder_.expire(clock_());
    read.events.insert(read.events.end(), expired.begin(), expired.end());
  }
  return read;
}

std::vector<InputEvent> TerminalInput::feed(std::string_view bytes) { return decoder_.feed(bytes, clock_()); }

std::vector<InputEvent> TerminalInput::flush() {
  if (!decoder_.holding()) return {};
  return decoder_.expire(Host::kForever);
}

}  // namespace lumo
