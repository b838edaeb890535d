// magview in real pixel terminals on a virtual X server: Debian's xterm as a
// VT340 (sixel) and kitty (its graphics protocol, software OpenGL). Each
// runs magview in a fresh magazine directory; the terminal's window is
// grabbed with ImageMagick's import and compared, cell by cell, with the
// VGA picture of the same screen (from a headless run of the same keys)
// scaled to the terminal's cells. Tolerance: a cell matches when each of
// its pixels is within 3 levels a channel of the picture's colour in one
// of the four blink and cursor phases (sixel speaks colours in percent);
// menu 1's cursor cell is seen in both of its looks (kitty blinks it
// itself; in xterm the terminal's own cursor, a blinking underline in the
// cell's colour, stands in for the VGA's, and its rows of the cursor's cell
// are left out of the comparisons); after another window covered it, menu 1
// shows again.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal/pixel_image.h"
#include "platform/vga_picture.h"
#include "tests/harness/paths.h"
#include "tests/harness/picture.h"
#include "tests/harness/session.h"
#include "tests/harness/shell.h"
#include "tests/harness/virtual_display.h"
#include "viewer/flow.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(60);
constexpr int kLevels = 3;

// The screens magview shows on the way: the chooser, after Down, the intro
// (its first picture, which stands while the machine's speed is measured),
// menu 1, and the last one, which stays as text.
struct Expected {
  Display medieval;
  Display ibm;
  Display intro;
  Display menu1;
  Display last;
};

Expected expected_screens() {
  Expected out;
  Session session;
  session.copy_in(build_dir() / "magazine");
  // Between Enter in the chooser and menu 1: the cells that stood longest.
  bool in_intro = false;
  std::optional<Display> standing;
  std::int64_t standing_since_us = 0, longest_us = -1;
  session.host.set_present_hook([&](const Display& display, std::int64_t now_us) {
    if (!in_intro || (standing && standing->cells() == display.cells())) return;
    if (standing && now_us - standing_since_us > longest_us) {
      longest_us = now_us - standing_since_us;
      out.intro = *standing;
    }
    standing = display;
    standing_since_us = now_us;
  });
  session.at_key_wait([&] { out.medieval = session.display(); });
  session.key(keys::kDown);
  session.at_key_wait([&] {
    out.ibm = session.display();
    in_intro = true;
  });
  session.key(keys::kEnter);
  session.at_key_wait([&] {
    out.menu1 = session.display();
    in_intro = false;
  });
  for (int i = 0; i < 7; ++i) session.key(keys::kDown);  // from the first entry to the exit entry
  session.key(keys::kEnter);
  session.run_program([](Runtime& runtime) {
    Viewer viewer(runtime);
    run_magview(viewer);
  });
  out.last = session.display();
  return out;
}

bool near(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) <= kLevels && std::abs(a.g - b.g) <= kLevels && std::abs(a.b - b.b) <= kLevels;
}

// Where the 80x25 cells lie in a grab of the terminal's window.
struct Layout {
  int pad_x = 0;
  int pad_y = 0;
  CellPixels cell;
};

// xterm's underline cursor: its rows at the bottom of the cell.
int xterm_cursor_rows(CellPixels cell) { return std::max(2, (cell.width - 1) / 8); }

// Whether every pixel of a cell of the grab shows the display's picture in
// one of phases; the cell's bottom free_rows are left out.
bool cell_shows(const RgbImage& grab, const Layout& layout, const std::vector<IndexedImage>& phases, int row, int col,
                int up_rows = 0, int free_rows = 0) {
  for (const IndexedImage& want : phases) {
    bool same = true;
    for (int y = row * layout.cell.height; same && y < (row + 1) * layout.cell.height - free_rows; ++y) {
      for (int x = col * layout.cell.width; same && x < (col + 1) * layout.cell.width; ++x) {
        same = near(grab.at(layout.pad_x + x, layout.pad_y + y - up_rows * layout.cell.height),
                    vga_rgb(want.pixels[static_cast<std::size_t>(y) * want.width + x]));
      }
    }
    if (same) return true;
  }
  return false;
}

// The display's picture scaled to the layout's cells, in a phase.
IndexedImage scaled_picture(const Display& display, const Layout& layout, VgaPhase phase) {
  VgaPicture picture(vga_cell_width_for(layout.cell));
  picture.update(display, phase);
  return scale_cells(picture, CellRect{0, 0, Display::kRows, Display::kCols}, layout.cell);
}

struct Comparison {
  int matching = 0;    // cells that show the display in some phase
  std::string unlike;  // the first few that do not, as "(row,col) "
  int letters = 0;     // cells that hold a letter or a digit, where fonts differ most
  int letters_matching = 0;
};

// up_rows: the grab shows the screen that many rows higher (scrolled up).
// terminal_cursor: the terminal's cursor may lie over the cursor's cell.
Comparison compare(const RgbImage& grab, const Display& display, const Layout& layout, int up_rows = 0,
                   bool terminal_cursor = false) {
  std::vector<IndexedImage> phases;
  phases.reserve(4);
  for (int phase = 0; phase < 4; ++phase)
    phases.push_back(scaled_picture(display, layout, VgaPhase{(phase & 1) != 0, (phase & 2) != 0}));
  Comparison out;
  int reported = 0;
  for (int row = up_rows; row < Display::kRows; ++row) {
    for (int col = 0; col < Display::kCols; ++col) {
      const bool cursor_cell = terminal_cursor && row == display.cursor_row() - 1 && col == display.cursor_col() - 1;
      const bool any =
          cell_shows(grab, layout, phases, row, col, up_rows, cursor_cell ? xterm_cursor_rows(layout.cell) : 0);
      const std::uint8_t ch = display.cells()[static_cast<std::size_t>(row * Display::kCols + col)].ch;
      if (std::isalnum(ch) != 0) {
        ++out.letters;
        if (any) ++out.letters_matching;
      }
      if (any) {
        ++out.matching;
      } else if (++reported <= 6) {
        out.unlike += "(" + std::to_string(row + 1) + "," + std::to_string(col + 1) + ") ";
      }
    }
  }
  return out;
}

struct Terminal {
  const char* name;
  std::vector<std::string> (*command)(const std::string& shell_line);
  const char* window_class;
  bool terminal_cursor;  // its own cursor stands in for the VGA's
};

// A program's full path, found on PATH (spawn() takes no bare names).
std::string program_path(const std::string& name) {
  const ShellRun found = run_shell("command -v " + name);
  return found.exit_code == 0 ? found.output.substr(0, found.output.find('\n')) : name;
}

std::vector<std::string> xterm_command(const std::string& line) {
  return {program_path("xterm"), "-ti", "vt340", "-geometry", "80x25", "-e", "sh", "-c", line};
}

std::vector<std::string> kitty_command(const std::string& line) {
  return {program_path("kitty"),
          "--config",
          "NONE",
          "-o",
          "initial_window_width=80c",
          "-o",
          "initial_window_height=25c",
          "-o",
          "remember_window_size=no",
          "sh",
          "-c",
          line};
}

class PixelTerminal : public ::testing::TestWithParam<Terminal> {
 protected:
  void SetUp() override {
    if (!fs::exists(build_dir() / "magazine" / "data.dat")) GTEST_SKIP() << "build/magazine is not built";
    const std::string tools =
        std::string("command -v Xvfb && command -v xdotool && command -v import && command -v ") + GetParam().name;
    if (run_shell(tools).exit_code != 0) {
      GTEST_SKIP() << "Xvfb, xdotool, import or " << GetParam().name
                   << " missing (scripts/install-deps.sh installs them)";
    }
    ASSERT_FALSE(x_.name().empty()) << "Xvfb did not start";
    for (const auto& entry : fs::directory_iterator(build_dir() / "magazine"))
      fs::copy(entry.path(), dir_.path() / entry.path().filename(), fs::copy_options::recursive);
  }
  void TearDown() override {
    if (terminal_ > 0 && wait_exit(terminal_, std::chrono::seconds(0)) < 0) {
      ::kill(terminal_, SIGTERM);
      if (wait_exit(terminal_, std::chrono::seconds(10)) < 0) {
        ::kill(terminal_, SIGKILL);
        wait_exit(terminal_, std::chrono::seconds(10));
      }
    }
  }

  std::string x(const std::string& args) const { return "DISPLAY=" + x_.name() + " " + args; }

  std::string find_window() {
    const auto give_up = Clock::now() + kPatience;
    while (Clock::now() < give_up) {
      const ShellRun found =
          run_shell(x("xdotool search --onlyvisible --class " + std::string(GetParam().window_class) + " 2>/dev/null"));
      if (found.exit_code == 0 && !found.output.empty()) return found.output.substr(0, found.output.find('\n'));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }

  RgbImage grab(const std::string& window) {
    const fs::path file = logs_.path() / "grab.png";
    run_shell(x("import -window " + window + " png24:" + shell_quote(file.string())));
    return read_png_rgb(file);
  }

  // The layout under which the grab shows the display best: the cell size
  // from the window's size less a padding of 0 to 3 pixels a side.
  static Layout best_layout(const RgbImage& grab, const Display& display, Comparison& best) {
    const bool terminal_cursor = GetParam().terminal_cursor;
    Layout chosen;
    best = Comparison{};
    for (int pad_x = 0; pad_x <= 3; ++pad_x) {
      for (int pad_y = 0; pad_y <= 3; ++pad_y) {
        const Layout layout{
            pad_x, pad_y,
            CellPixels{(grab.width - 2 * pad_x) / Display::kCols, (grab.height - 2 * pad_y) / Display::kRows}};
        if (!layout.cell.known()) continue;
        const Comparison found = compare(grab, display, layout, 0, terminal_cursor);
        if (found.matching > best.matching) {
          best = found;
          chosen = layout;
        }
      }
    }
    return chosen;
  }

  // Grabs until every cell shows the display; the last comparison's faults.
  std::string wait_until_shows(const std::string& window, const Display& display, Layout& layout, RgbImage& shot) {
    const auto give_up = Clock::now() + kPatience;
    Comparison found;
    do {
      shot = grab(window);
      if (!shot.empty()) {
        if (!layout.cell.known()) {
          const Layout tried = best_layout(shot, display, found);
          if (found.matching == Display::kRows * Display::kCols) layout = tried;
        } else {
          found = compare(shot, display, layout, 0, GetParam().terminal_cursor);
        }
        if (found.matching == Display::kRows * Display::kCols) return {};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (Clock::now() < give_up);
    return std::to_string(found.matching) + " cells match; unlike: " + found.unlike;
  }

  // Grabs until the display's cursor cell has shown both its looks, the
  // VGA's cursor lit and dark, or the terminal's own cursor on and off: its
  // rows at the cell's bottom in the cell's foreground colour over the
  // picture without the VGA's cursor.
  std::string wait_for_cursor_blink(const std::string& window, const Display& display, const Layout& layout) {
    const int row = display.cursor_row() - 1, col = display.cursor_col() - 1;
    const int cursor_rows = xterm_cursor_rows(layout.cell);
    const Rgb fg = vga_rgb(display.cells()[static_cast<std::size_t>(row * Display::kCols + col)].attr & 0x0F);
    const auto terminal_cursor_on = [&](const RgbImage& shot, const std::vector<IndexedImage>& dark) {
      if (!cell_shows(shot, layout, dark, row, col, 0, cursor_rows)) return false;
      int coloured = 0;
      for (int y = (row + 1) * layout.cell.height - cursor_rows; y < (row + 1) * layout.cell.height; ++y) {
        for (int x = col * layout.cell.width; x < (col + 1) * layout.cell.width; ++x)
          coloured += near(shot.at(layout.pad_x + x, layout.pad_y + y), fg);
      }
      return coloured >= (layout.cell.width - 1) * cursor_rows;  // xterm's is a pixel short of the cell
    };
    std::vector<IndexedImage> lit, dark;
    for (const bool blink_lit : {true, false}) {
      lit.push_back(scaled_picture(display, layout, VgaPhase{blink_lit, true}));
      dark.push_back(scaled_picture(display, layout, VgaPhase{blink_lit, false}));
    }
    // Focused, as a reader's terminal is: without a window manager the
    // focus xdotool sets does not always reach kitty as a focus report,
    // a click does. Unfocused, the cursor would stand lit.
    run_shell(x("xdotool mousemove --window " + window + " 4 4 click 1"));
    const auto give_up = Clock::now() + kPatience;
    bool seen_lit = false, seen_dark = false;
    while (!(seen_lit && seen_dark) && Clock::now() < give_up) {
      const RgbImage shot = grab(window);
      if (!shot.empty()) {
        seen_dark = seen_dark || cell_shows(shot, layout, dark, row, col);
        seen_lit = seen_lit || (GetParam().terminal_cursor ? terminal_cursor_on(shot, dark)
                                                           : cell_shows(shot, layout, lit, row, col));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (seen_lit && seen_dark) return {};
    return std::string("the cursor's cell never showed ") + (seen_lit ? "its dark look" : "its lit look");
  }

  void key(const std::string& window, const std::string& name) {
    // xterm ignores synthetic events sent to a window: focus it, then type.
    run_shell(x("xdotool windowfocus --sync " + window + " && " + x("xdotool key " + name)));
  }

  VirtualDisplay x_;
  TempDir dir_;  // the magazine directory
  TempDir logs_;
  pid_t terminal_ = -1;
};

TEST_P(PixelTerminal, ShowsTheVgaPictureAndLeavesTextAtTheEnd) {
  const Expected expected = expected_screens();
  const fs::path status = logs_.path() / "status";
  // After magview, a shell's prompt: eight cells of the terminal's own
  // green (no VGA colour) before "$ ".
  const std::string line = shell_quote((build_dir() / "magview").string()) + " --fast; echo $? > " +
                           shell_quote(status.string()) +
                           "; PS1=\"$(printf '\\033[42m        \\033[0m$ ')\" exec sh -i";
  terminal_ = spawn(GetParam().command(line), dir_.path(),
                    {x_.env(), "LIBGL_ALWAYS_SOFTWARE=1", "TMUX=", "STY=", "LUMO_PIXELS="}, logs_.path() / "log");
  ASSERT_GT(terminal_, 0);
  const std::string window = find_window();
  ASSERT_FALSE(window.empty()) << "no " << GetParam().name << " window appeared";

  Layout layout;
  RgbImage medieval, ibm, menu, last;
  ASSERT_EQ(wait_until_shows(window, expected.medieval, layout, medieval), "") << "the chooser's first picture";
  key(window, "Down");
  ASSERT_EQ(wait_until_shows(window, expected.ibm, layout, ibm), "") << "the chooser after Down";
  int changed = 0;  // the alphabets, rows 10 and 11, columns 15 to 65
  for (int y = 9 * layout.cell.height; y < 11 * layout.cell.height; ++y) {
    for (int x = 14 * layout.cell.width; x < 65 * layout.cell.width; ++x) {
      changed += !near(medieval.at(layout.pad_x + x, layout.pad_y + y), ibm.at(layout.pad_x + x, layout.pad_y + y));
    }
  }
  EXPECT_GT(changed, 200) << "Down left the alphabet's pixels as they were";

  key(window, "Return");
  RgbImage intro;
  ASSERT_EQ(wait_until_shows(window, expected.intro, layout, intro), "") << "the intro's first picture";
  ASSERT_EQ(wait_until_shows(window, expected.menu1, layout, menu), "") << "menu 1 after the intro";
  EXPECT_EQ(wait_for_cursor_blink(window, expected.menu1, layout), "") << "menu 1's cursor";
  // Covered by another window and exposed again: xterm draws the cells
  // again from its record of the images, kitty from its own.
  const pid_t cover = spawn({program_path("xterm"), "-geometry", "50x12+0+0", "-title", "cover", "-e", "sleep", "2"},
                            dir_.path(), {x_.env()}, logs_.path() / "cover.log");
  ASSERT_GT(cover, 0);
  EXPECT_GE(wait_exit(cover, std::chrono::seconds(60)), 0) << "the covering window did not go";
  EXPECT_EQ(wait_until_shows(window, expected.menu1, layout, menu), "") << "menu 1 exposed again";
  for (int i = 0; i < 7; ++i) key(window, "Down");
  key(window, "Return");
  const auto give_up = Clock::now() + kPatience;
  while (!fs::exists(status) && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(fs::exists(status)) << "magview did not end by the exit entry";
  EXPECT_EQ(run_shell("cat " + shell_quote(status.string())).output, "0\n");
  EXPECT_FALSE(fs::exists(dir_.path() / "data"));
  // The last screen in the terminal's own text cells (scrolled up by the
  // lines after it, or not): hardly a letter looks as the VGA drew it, as
  // every one would if its picture were left.
  // The prompt, in text cells: some row starts with eight cells of one
  // green, every pixel of them, where an image left lying over the cells
  // would show the VGA's pixels instead.
  const auto prompt_row = [&layout](const RgbImage& shot) {
    for (int row = 0; row < Display::kRows; ++row) {
      const Rgb first = shot.at(layout.pad_x, layout.pad_y + row * layout.cell.height);
      bool green = first.g > 120 && first.r < 110 && first.b < 110 && !near(first, vga_rgb(2));
      for (int y = row * layout.cell.height; green && y < (row + 1) * layout.cell.height; ++y) {
        for (int x = 0; green && x < 8 * layout.cell.width; ++x)
          green = near(shot.at(layout.pad_x + x, layout.pad_y + y), first);
      }
      if (green) return row;
    }
    return -1;
  };
  const auto shows_prompt = Clock::now() + kPatience;
  while ((last = grab(window)).empty() || prompt_row(last) < 0) {
    if (Clock::now() > shows_prompt) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(last.empty());
  EXPECT_GE(prompt_row(last), 0) << "no shell prompt in text cells after magview";
  for (int up_rows = 0; up_rows <= 3; ++up_rows) {
    const Comparison pictured = compare(last, expected.last, layout, up_rows);
    ASSERT_GT(pictured.letters, 100) << "the closing screen has text";
    EXPECT_LT(pictured.letters_matching, pictured.letters / 10)
        << "the last screen is still a picture, " << up_rows << " rows up";
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, PixelTerminal,
                         ::testing::Values(Terminal{"xterm", xterm_command, "xterm", true},
                                           Terminal{"kitty", kitty_command, "kitty", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumo::test
