/*
 * Bundles references to the running machine into one ProgramIo and builds the picture programs'
 * shared helpers on it. Reading a file looks its DOS name up through the bundle, reports trouble
 * as a FileProblem and charges the work clock for the bytes delivered; file_problem_text later
 * turns that value into words. Complaints are printed and then held until a key goes down.
 * Separately, a keeper copies the bottom screen row and the cursor position when built and writes
 * them back on restore.
 */
#include "platform/programs/program_io.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/dos/outputs.h"
#include "platform/machine.h"
#include "platform/regular_file.h"

namespace lumo {

// The bundle holds references and a lambda that captures the machine by reference, so it must not
// outlive the call it was made from.
ProgramIo program_io(ProgramCall& call) {
  Machine& m = call.machine;
  return ProgramIo{m.display, m.keyboard, m.host, call.out,
                   [&m](std::string_view name) { return m.dos.existing(name); }, &m.work};
}

FileBytes read_program_file(const ProgramIo& io, std::string_view dos_name,
                            std::size_t max_bytes) {
  FileBytes result;
  const auto path = io.find ? io.find(dos_name) : std::nullopt;
  // Stays missing when the lookup finds nothing or no lookup is set, since the file is then never
  // opened.
  FileRefusal why = FileRefusal::missing;
  const int fd = path ? open_regular_file(*path, max_bytes, &why) : -1;
  if (fd < 0) {
    result.problem = why == FileRefusal::too_large ? FileProblem::too_large : FileProblem::missing;
    return result;
  }
  // Read up to one byte past the cap: a file that grew meanwhile is too large.
  std::uint8_t buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A signal can interrupt the read before it delivers a byte; that is no damage, so the read is
    // tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) result.problem = FileProblem::unreadable;
    if (got <= 0) break;
    result.bytes.insert(result.bytes.end(), buffer, buffer + got);
    if (result.bytes.size() > max_bytes) {
      result.problem = FileProblem::too_large;
      break;
    }
  }
  ::close(fd);
  // Callers never see part of a file: on any problem the bytes go, and the clock below is then
  // charged for none.
  if (result.problem != FileProblem::none) result.bytes.clear();
  if (io.work != nullptr) {
    io.work->spend_bytes(result.bytes.size(), work_cost::kDiskByteNs);
    io.work->settle();
  }
  return result;
}

std::string file_problem_text(FileProblem problem, std::string_view dos_name) {
  std::string name(dos_name);
  switch (problem) {
    case FileProblem::none: return name;
    case FileProblem::missing: return "cannot find " + name;
    case FileProblem::unreadable: return "cannot read " + name;
    case FileProblem::too_large: return name + " is too large";
  }
  return name;
}

void print_line(ProgramIo& io, std::string_view text) { say(io.out, text); }

void wait_and_take_key(ProgramIo& io) {
  // Presses are counted as well as queued keys, so a key that goes down without queueing anything
  // also ends the wait. A key already in the queue ends it at once.
  const std::uint64_t before = io.keyboard.presses();
  while (!io.keyboard.has_key() && io.keyboard.presses() == before) {
    io.host.wait(Host::kForever, WaitReason::key);
  }
  io.keyboard.take();
}

void complain_and_wait(ProgramIo& io, std::string_view line) {
  print_line(io, line);
  print_line(io, "Press any key.");
  wait_and_take_key(io);
}

BottomRowKeeper::BottomRowKeeper(Display& display)
    : display_(display),
      cursor_row_(display.cursor_row()),
      cursor_col_(display.cursor_col()) {
  // Columns count from 1 and the vector from 0, so column 1 lies in cells_[0]; restore relies on
  // the same shift.
  for (int col = 1; col <= Display::kCols; ++col) cells_.push_back(display.at(Display::kRows, col));
}

void BottomRowKeeper::restore() const {
  for (int col = 1; col <= Display::kCols; ++col) {
    const Cell& cell = cells_[static_cast<std::size_t>(col - 1)];
    display_.put(Display::kRows, col, cell.ch, cell.attr);
  }
  display_.set_hardware_cursor(cursor_row_, cursor_col_);
}

}  // namespace lumo
