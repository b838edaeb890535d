#pragma once
// What the picture and music programs reach of the machine: the screen, the
// keys, the clock, standard output and the current directory.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/programs/program.h"

namespace lumo {

class WorkClock;

struct ProgramIo {
  Display& display;
  Keyboard& keyboard;
  Host& host;
  Output& out;
  // The host file a DOS name (any case, relative to the current directory)
  // names, if it exists.
  std::function<std::optional<std::filesystem::path>(std::string_view)> find;
  WorkClock* work = nullptr;  // the time loading takes; none without
};

ProgramIo program_io(ProgramCall& call);

enum class FileProblem { none, missing, unreadable, too_large };
struct FileBytes {
  std::vector<std::uint8_t> bytes;
  FileProblem problem = FileProblem::none;
};
// "cannot find NAME", "NAME is too large" ...: the words of a program's complaint.
std::string file_problem_text(FileProblem problem, std::string_view dos_name);
// Reads a whole file named by its DOS name, refusing files above max_bytes.
// The reading takes its time on the disk before the program goes on.
FileBytes read_program_file(const ProgramIo& io, std::string_view dos_name,
                            std::size_t max_bytes);

// Prints a line on standard output, ending it with CR LF.
void print_line(ProgramIo& io, std::string_view text);

// Waits until a key goes down and takes it from the queue, if it queued one.
void wait_and_take_key(ProgramIo& io);

// A complaint the reader must see before the screen goes on: the line,
// "Press any key.", and the wait for it.
void complain_and_wait(ProgramIo& io, std::string_view line);

// The cells of row 25, to put back what the program drew there: the menus
// redraw rows 1 to 24 after an outside program, never row 25.
class BottomRowKeeper {
 public:
  explicit BottomRowKeeper(Display& display);
  void restore() const;

 private:
  Display& display_;
  std::vector<Cell> cells_;
  int cursor_row_ = 1;
  int cursor_col_ = 1;
};

}  // namespace lumo
