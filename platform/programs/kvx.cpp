// kvx.com: LuMo's sign-off. Three lines below the closing art, typed in with
// a short glow (about a second and a half), then it ends by itself.
#include <algorithm>
#include <array>
#include <string_view>

#include "platform/programs/media_programs.h"

namespace lumo {

namespace {

constexpr std::int64_t kFrameUs = 40'000;
constexpr int kFrames = 38;

struct SignOffLine {
  std::string_view text;
  int first_frame = 0;
  int chars_per_frame = 3;
};

constexpr std::array<SignOffLine, 3> kLines{{
    {"K V X  \xFA  KaRVoNE of LuMo signs off issue #1", 0, 3},
    {"greetings to every reader, writer and scener who kept the disks spinning", 6, 3},
    {"see you in issue #2  \xFA  LuMo '96", 16, 3},
}};

std::uint8_t settled_colour(int line, std::string_view text, std::size_t at) {
  if (line != 0) return line == 1 ? 0x03 : 0x08;
  if (at < 5) return 0x0E;  // the letters K V X
  const std::size_t group = text.find("LuMo");
  if (at >= group && at < group + 4) return 0x0B;
  return 0x07;
}

// The newest letters glow white and cool down to their own colour.
std::uint8_t colour_at_age(int age, std::uint8_t settled) {
  if (age < 2) return 0x0F;
  if (age < 5) return 0x0B;
  if (age < 8 && settled != 0x0B && settled != 0x0E) return 0x03;
  return settled;
}

void draw_frame(Display& display, int frame, int first_row) {
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    const SignOffLine& line = kLines[i];
    const int row = first_row + static_cast<int>(i);
    if (row < 1 || row > Display::kRows) continue;
    const int length = static_cast<int>(line.text.size());
    const int left = 1 + (Display::kCols - length) / 2;
    const int shown = std::clamp((frame - line.first_frame) * line.chars_per_frame, 0, length);
    for (int k = 0; k < shown; ++k) {
      const auto at = static_cast<std::size_t>(k);
      const int age = (frame - line.first_frame) - k / line.chars_per_frame;
      const std::uint8_t colour =
          colour_at_age(age, settled_colour(static_cast<int>(i), line.text, at));
      display.put(row, left + k, static_cast<std::uint8_t>(line.text[at]), colour);
    }
  }
}

}  // namespace

void sign_off(ProgramIo& io) {
  // Room below what the screen shows, made the way DOS output makes it:
  // new lines, scrolling at the bottom. The sign-off fills the rows above
  // the cursor, which stays below it for whatever comes next.
  if (io.display.cursor_col() != 1) io.out.write("\r\n");
  io.out.write("\r\n\r\n\r\n\r\n");
  const int first_row = io.display.cursor_row() - 3;
  std::int64_t next_us = io.host.now_us();
  for (int frame = 0; frame <= kFrames; ++frame) {
    draw_frame(io.display, frame, first_row);
    next_us += kFrameUs;
    // Keys typed now are dropped: a queued key would end every wait at once.
    while (io.host.now_us() < next_us) {
      io.keyboard.clear();
      io.host.wait(next_us, WaitReason::pause);
    }
  }
}

void run_kvx(ProgramCall& call) {
  ProgramIo io = program_io(call);
  sign_off(io);
}

}  // namespace lumo
