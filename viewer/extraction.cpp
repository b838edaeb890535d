// The viewer extraction screen: F1, F2 and F3 copy BLOODVIEW, Pictureview
// or Cubic Player from the data directory into the magazine's directory;
// Space goes back to the extras menu.
#include <array>
#include <string_view>
#include <vector>

#include "viewer/flow.h"

namespace lumo {
namespace {

struct TextRow {
  int row = 0;
  std::string_view text;
};

constexpr std::array<TextRow, 6> kScreenText = {{
    {8, "           I hate it when I see a very C00l viewer in a magazine "},
    {9, "                  and it is not possible to get it from them - so :"},
    {11, "                      Press F1 to decrunch BLOODVIEW   to "},
    {12, "                      Press F2 to decrunch PV.EXE      to "},
    {13, "                      Press F3 to decrunch CubicPLAYer to "},
    {15, "               your LuMo directory ! Or press SPACE for return "},
}};

struct CopyJob {
  std::string_view message;
  std::vector<std::string_view> command_lines;
};

const std::array<CopyJob, 3> kCopyJobs = {{
    {"DECRUNCING BLOODVIEW ", {"copy bv.* .. >nul:"}},
    {"DECRUNCING Pictureview ", {"copy pv.* .. >nul:"}},
    {"DECRUNCING Cubic Player ", {"copy cp*.* .. >nul:", "copy dos4gw.exe .. >nul:"}},
}};

constexpr int kTextColour = 11;

}  // namespace

ScreenId show_extraction(Viewer& v) {
  Runtime& rt = v.rt;
  open_frame(v);
  // Three steps: a press remembered while a key was suspended is handed
  // over at the step boundary right after that key is enabled.
  rt.enable_hot_key(1);
  rt.enable_hot_key(2);
  rt.enable_hot_key(3);
  rt.set_colour(kTextColour);
  for (const TextRow& line : kScreenText) {
    rt.set_cursor(line.row, std::nullopt);
    rt.print_line(line.text);
  }
  while (rt.poll_key() != " ") {
  }
  return ScreenId::close_extraction;
}

ScreenId copy_viewer(Viewer& v, int key) {
  const CopyJob& job = kCopyJobs[static_cast<std::size_t>(key - 1)];
  v.rt.print_line(job.message);
  for (const std::string_view line : job.command_lines) v.rt.run_command(line);
  return ScreenId::close_extraction;
}

ScreenId close_extraction(Viewer& v) {
  Runtime& rt = v.rt;
  rt.suspend_hot_key(1);
  rt.suspend_hot_key(2);
  rt.suspend_hot_key(3);
  rt.set_colour(kLightGrey);
  close_frame(v);
  open_frame(v);
  return ScreenId::menu2_setup;
}

}  // namespace lumo
