/*
 * Asks the terminal in one write what it supports, then separates the replies from keys typed
 * meanwhile. query_terminal feeds each read to an AnswerReader, which records the replies it
 * recognises, returns other bytes in order and keeps an incomplete sequence for the next read. The
 * wait ends at the device attributes, the time limit, end of input or a read error; whatever is
 * still incomplete is then passed on as typed.
 */
#include "platform/terminal/terminal_query.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <vector>

#include "platform/fd_io.h"
#include "platform/host_shared/system_clock.h"
#include "platform/terminal/colour_query.h"
#include "platform/terminal/kitty_graphics.h"

namespace lumo {
namespace {

constexpr char kEsc = '\x1b';

// An empty or unreadable field counts as 0, so later fields keep their positions: "6;;9" gives 6,
// 0, 9, and an empty string gives a single 0.
std::vector<int> numbers_of(std::string_view params) {
  std::vector<int> numbers;
  std::size_t at = 0;
  while (at <= params.size()) {
    const std::size_t end = std::min(params.find(';', at), params.size());
    int value = 0;
    std::from_chars(params.data() + at, params.data() + end, value);
    numbers.push_back(value);
    at = end + 1;
  }
  return numbers;
}

}  // namespace

std::string terminal_questions(bool graphics) {
  std::string out(kDirectColourQuestion);
  out += "\x1b[?u";
  if (graphics) {
    out += kKittyGraphicsQuery;
    out += kKittyAnimationQuery;
    out += "\x1b[16t\x1b[14t";
  }
  out += "\x1b[c";
  return out;
}

std::string AnswerReader::feed(std::string_view bytes) {
  pending_.append(bytes);
  std::string typed;
  std::size_t at = 0;
  const std::string_view in = pending_;
  while (at < in.size()) {
    if (in[at] != kEsc) {
      typed += in[at++];
      continue;
    }
    if (at + 1 >= in.size()) break;  // a lone Escape so far: wait for more
    if (in[at + 1] == '_') {         // APC ... ST
      const std::size_t end = in.find("\x1b\\", at + 2);
      // No terminator yet: at stays on the Escape, so the whole sequence is parsed again once more
      // bytes arrive.
      if (end == std::string_view::npos) break;
      take_apc(in.substr(at + 2, end - at - 2));
      at = end + 2;
      continue;
    }
    if (in[at + 1] != '[') {
      // Only the Escape is passed on; the byte after it goes through the loop anew, as it may be
      // an Escape that starts an answer.
      typed += in[at++];
      continue;
    }
    std::size_t end = at + 2;
    while (end < in.size() && static_cast<unsigned char>(in[end]) >= 0x20 &&
           static_cast<unsigned char>(in[end]) < 0x40) {
      ++end;
    }
    if (end >= in.size()) break;  // the sequence goes on in a later read
    const std::string_view sequence = in.substr(at, end + 1 - at);
    std::string not_an_answer(sequence);
    take_csi(in.substr(at + 2, end - at - 2), in[end], not_an_answer);
    typed += not_an_answer;
    at = end + 1;
  }
  // Erased only after the loop, because in is a view into pending_.
  pending_.erase(0, at);
  return typed;
}

std::string AnswerReader::finish() {
  std::string rest = std::move(pending_);
  pending_.clear();
  return rest;
}

// typed holds the sequence; it is cleared when the sequence was an answer.
void AnswerReader::take_csi(std::string_view params, char final_byte, std::string& typed) {
  if (!params.empty() && params.front() == '?') {
    if (final_byte == 'u') {
      answers_.kitty_keyboard = true;
      typed.clear();
    } else if (final_byte == 'c') {
      answers_.replied = true;
      // "?62;4;22" gives 62, 4, 22, and the 4 after the class sets sixel.
      const std::vector<int> attributes = numbers_of(params.substr(1));
      for (std::size_t i = 1; i < attributes.size(); ++i) {  // the first is the terminal's class
        if (attributes[i] == 4) answers_.sixel = true;
      }
      typed.clear();
    }
    return;
  }
  if (final_byte != 't') return;
  const std::vector<int> numbers = numbers_of(params);
  if (numbers.size() != 3) return;
  // "6;16;8" becomes a cell 8 pixels wide and 16 high.
  const CellPixels size{numbers[2], numbers[1]};  // height first in the reply
  if (numbers[0] == 6) answers_.cell = size;
  else if (numbers[0] == 4) answers_.text_area = size;
  else return;
  typed.clear();
}

void AnswerReader::take_apc(std::string_view body) {
  // The graphics replies: "G" keys ";" message, "OK" when the command would
  // work; the image's id tells which question it answers.
  if (body.empty() || body.front() != 'G') return;
  const std::size_t message = body.find(';');
  if (message == std::string_view::npos || body.substr(message + 1) != "OK") return;
  // In "Gi=31;OK" the semicolon is at 5, which leaves "i=31".
  const std::string_view keys = body.substr(1, message - 1);
  // The id must be the first key, and whole: the comma keeps "i=310" from passing for "i=31".
  const auto about = [&](std::string_view id) { return keys == id || keys.starts_with(std::string(id) + ","); };
  if (about("i=31")) answers_.kitty_graphics = true;
  if (about("i=32")) answers_.kitty_animation = true;
}

QueryResult query_terminal(int in_fd, int out_fd, bool graphics, std::int64_t timeout_us) {
  write_fully(out_fd, terminal_questions(graphics));
  AnswerReader reader;
  QueryResult result;
  // A fixed end time, so that signals and partial replies don't lengthen the wait.
  const std::int64_t give_up_us = monotonic_now_us() + timeout_us;
  while (!reader.done()) {
    const std::int64_t left_us = give_up_us - monotonic_now_us();
    if (left_us <= 0) break;
    pollfd input{in_fd, POLLIN, 0};
    const timespec timeout{static_cast<time_t>(left_us / 1'000'000), static_cast<long>(left_us % 1'000'000) * 1000};
    const int ready = ::ppoll(&input, 1, &timeout, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buffer[512];
    const ssize_t got = ::read(in_fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    result.typed += reader.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  result.typed += reader.finish();
  result.answers = reader.answers();
  return result;
}

}  // namespace lumo
