#pragma once
// The one round of questions to the terminal at start: direct colour
// (colour_query.h), the kitty keyboard protocol (CSI ? u), the kitty
// graphics query, the cell and text-area
// sizes in pixels (CSI 16 t, CSI 14 t), and last the device attributes
// (CSI c), which every terminal answers, after the others: its reply ends
// the wait, a time-out ends it where nothing answers. Keys typed meanwhile
// are kept for the key decoder.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/terminal/pixel_mode.h"

namespace lumo {

// The questions, as one write. graphics: the pixel questions too (not
// asked where no pixels are wanted or the terminal is the Linux console).
std::string terminal_questions(bool graphics);

// Takes the terminal's answers out of what it sends; everything else (keys
// typed meanwhile, the direct colour answers, which the key decoder takes
// apart) is passed on as it came.
class AnswerReader {
 public:
  // Reads bytes; returns those that are no answer.
  std::string feed(std::string_view bytes);
  // At the end of the wait: a sequence left incomplete is handed on as typed.
  std::string finish();

  const TerminalAnswers& answers() const { return answers_; }
  bool done() const { return answers_.replied; }

 private:
  void take_csi(std::string_view params, char final_byte, std::string& typed);
  void take_apc(std::string_view body);

  std::string pending_;
  TerminalAnswers answers_;
};

struct QueryResult {
  TerminalAnswers answers;
  std::string typed;  // bytes that were no answer, in the order they came
};

// Writes the questions to out_fd and reads in_fd until the device
// attributes come back or timeout_us passes.
QueryResult query_terminal(int in_fd, int out_fd, bool graphics, std::int64_t timeout_us);

}  // namespace lumo
