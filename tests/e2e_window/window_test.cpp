// magview --window for real: a virtual X server of its own (Xvfb), keys
// from xdotool, the window grabbed with ImageMagick's import and compared
// with the VGA picture of the same screen from a headless run; closing the
// window as a window manager does is a hang-up that removes the data
// directory. The same under a Wayland compositor (weston) with no X server
// for the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/png.h"
#include "platform/window/picture_fit.h"
#include "tests/e2e_window/window_grab.h"
#include "tests/e2e_window/window_manager.h"
#include "tests/harness/paths.h"
#include "tests/harness/picture.h"
#include "tests/harness/screen.h"
#include "tests/harness/session.h"
#include "tests/harness/shell.h"
#include "tests/harness/virtual_display.h"
#include "viewer/flow.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(30);

bool have_tools() {
  return run_shell("command -v Xvfb && command -v xdotool && command -v import").exit_code == 0;
}

// The colours of a picture, as 0xRRGGBB.
std::set<std::uint32_t> colours_of(const RgbImage& picture) {
  std::set<std::uint32_t> colours;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const Rgb c = picture.at(x, y);
      colours.insert(std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b);
    }
  return colours;
}

// What a window of width x height shows of a display in mode 13h: its VGA
// picture (640x400) fitted as the window fits it, black around it.
RgbImage window_picture(const Display& display, int width, int height) {
  const RgbImage picture = rgb_of(*render_screen(display, 640));
  const PictureFit fit = fit_picture(width, height, PixelAspect::monitor, picture.width, picture.height);
  RgbImage out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, 0)};
  for (int y = 0; y < fit.h; ++y)
    for (int x = 0; x < fit.w; ++x) {
      const Rgb c = picture.at(fit.source_x[x], fit.source_y[y]);
      const std::size_t at = (static_cast<std::size_t>(fit.y + y) * width + fit.x + x) * 3;
      out.rgb[at] = c.r;
      out.rgb[at + 1] = c.g;
      out.rgb[at + 2] = c.b;
    }
  return out;
}

int differing_pixels(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height) return a.width * a.height + b.width * b.height;
  int differing = 0;
  for (std::size_t i = 0; i < a.rgb.size(); i += 3)
    differing += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
  return differing;
}

// The screens the window should show, from a headless run of the same keys.
struct Expected {
  Display medieval;  // the chooser as it first stands
  Display ibm;       // after Down
};

Expected expected_screens() {
  const MagviewScreens screens = magview_screens({{keys::kDown}});
  return Expected{screens.at_waits.at(0), screens.at_waits.at(1)};
}

class MagviewWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(build_dir() / "magazine" / "data.dat")) GTEST_SKIP() << "build/magazine is not built";
    if (!have_tools()) GTEST_SKIP() << "Xvfb, xdotool or import missing (scripts/install-deps.sh installs them)";
    ASSERT_FALSE(x_.name().empty()) << "Xvfb did not start";
    for (const auto& entry : fs::directory_iterator(build_dir() / "magazine"))
      fs::copy(entry.path(), dir_.path() / entry.path().filename(), fs::copy_options::recursive);
  }
  void TearDown() override {
    if (magview_ > 0 && wait_exit(magview_, std::chrono::seconds(0)) < 0) {
      ::kill(magview_, SIGKILL);
      wait_exit(magview_, std::chrono::seconds(10));
    }
  }

  std::string x(const std::string& args) { return "DISPLAY=" + x_.name() + " " + args; }

  // The window's id, once it is mapped.
  std::string find_window(const std::string& title = "THE LUMO MAGAZINE") {
    const auto give_up = Clock::now() + kPatience;
    while (Clock::now() < give_up) {
      ShellRun found = run_shell(x("xdotool search --onlyvisible --name " + shell_quote(title) + " 2>/dev/null"));
      if (found.exit_code == 0 && !found.output.empty()) return found.output.substr(0, found.output.find('\n'));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "no window \"" << title << "\"; the program "
                  << (magview_ > 0 && wait_exit(magview_, std::chrono::seconds(0)) < 0 ? "still runs" : "has ended")
                  << "; it wrote:\n" << run_shell("cat " + shell_quote(log_.string()) + " 2>/dev/null").output;
    return {};
  }

  RgbImage grab(const std::string& window) {
    const fs::path file = dir_.path() / "grab.png";
    run_shell(x("import -window " + window + " png24:" + shell_quote(file.string())));
    return read_png_rgb(file);
  }

  // Grabs until the window shows the display (in any phase); the last grab.
  RgbImage grab_until_shows(const std::string& window, const Display& display, std::string& left) {
    const auto give_up = Clock::now() + kPatience;
    RgbImage last;
    do {
      last = unstretched(grab(window));
      left = last.empty() ? "no 720x540 grab" : mismatches(last, display);
      if (left.empty()) return last;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < give_up);
    return last;
  }

  VirtualDisplay x_;
  TempDir dir_;  // the program's directory, with the issue
  TempDir logs_;
  std::filesystem::path log_ = logs_.path() / "program.log";  // what the programs wrote
  pid_t magview_ = -1;
};

TEST_F(MagviewWindow, ChooserShowsTheFontsPixelsAndClosingRemovesTheDataDirectory) {
  const Expected expected = expected_screens();
  magview_ = spawn({(build_dir() / "magview").string(), "--window"}, dir_.path(), {x_.env()}, log_);
  ASSERT_GT(magview_, 0);
  const std::string window = find_window();
  ASSERT_FALSE(window.empty()) << "no window appeared";

  std::string left;
  const RgbImage medieval = grab_until_shows(window, expected.medieval, left);
  ASSERT_EQ(left, "") << "cells unlike the chooser's first picture";
  EXPECT_TRUE(fs::is_directory(dir_.path() / "data"));

  run_shell(x("xdotool windowfocus --sync " + window + " key Down"));
  const RgbImage ibm = grab_until_shows(window, expected.ibm, left);
  ASSERT_EQ(left, "") << "cells unlike the chooser after Down";
  int changed = 0;  // the alphabets, rows 10 and 11, columns 15 to 65
  for (int y = 9 * 16; y < 11 * 16; ++y)
    for (int x = 14 * 9; x < 65 * 9; ++x) changed += !(medieval.at(x, y) == ibm.at(x, y));
  EXPECT_GT(changed, 200) << "Down left the alphabet's pixels as they were";

  ASSERT_TRUE(close_like_a_window_manager(x_.name(), std::stoul(window)));
  EXPECT_EQ(wait_exit(magview_, std::chrono::seconds(30)), 128 + SIGHUP) << "closing is a hang-up";
  magview_ = -1;
  EXPECT_FALSE(fs::exists(dir_.path() / "data")) << "the data directory is left behind";
  EXPECT_TRUE(fs::exists(dir_.path() / "data.dat"));
}

// The PC's keys with modifiers: Shift-Down moves menu 1's bar as Down does,
// Ctrl-Up is a key of its own that the menus ignore.
TEST_F(MagviewWindow, ShiftDownMovesTheBarAndCtrlUpLeavesIt) {
  Display bars[3];  // menu 1 with its bar on the first, second and third entry
  {
    Session session;
    session.copy_in(build_dir() / "magazine");
    session.key(keys::kEnter);
    for (Display& bar : bars) {
      session.at_key_wait([&session, &bar] { bar = session.display(); });
      session.key(keys::kDown);
    }
    session.run_program([](Runtime& runtime) {
      Viewer viewer(runtime);
      run_magview(viewer);
    });
  }
  magview_ = spawn({(build_dir() / "magview").string(), "--window"}, dir_.path(), {x_.env()}, log_);
  ASSERT_GT(magview_, 0);
  const std::string window = find_window();
  ASSERT_FALSE(window.empty()) << "no window appeared";
  run_shell(x("xdotool windowfocus --sync " + window + " key Return"));
  std::string left;
  grab_until_shows(window, bars[0], left);
  ASSERT_EQ(left, "") << "menu 1 did not come";
  run_shell(x("xdotool windowfocus --sync " + window + " key shift+Down"));
  grab_until_shows(window, bars[1], left);
  ASSERT_EQ(left, "") << "Shift-Down did not move the bar to the second entry";
  // Were Ctrl-Up an Up, the bar would be back on the second entry.
  run_shell(x("xdotool windowfocus --sync " + window + " key ctrl+Up shift+Down"));
  grab_until_shows(window, bars[2], left);
  EXPECT_EQ(left, "") << "Ctrl-Up moved the bar";
}

// Menu 1 and the closing screen of a headless run: the chooser's Enter,
// then the exit entry of menu 1.
struct Tour {
  Display menu1;
  Display closing;
};

Tour tour_screens() {
  Tour out;
  Session session;
  session.copy_in(build_dir() / "magazine");
  session.key(keys::kEnter);
  session.at_key_wait([&] { out.menu1 = session.display(); });
  for (int i = 0; i < 7; ++i) session.key(keys::kDown);
  session.key(keys::kEnter);
  const RunResult run = session.run_program([](Runtime& runtime) {
    Viewer viewer(runtime);
    run_magview(viewer);
  });
  EXPECT_EQ(run.ending, Ending::program_end) << run;
  out.closing = session.display();
  return out;
}

// Started from a launcher (no terminal to take the last picture): the
// window keeps the closing screen, the sign-off typed to its end, until a
// key.
TEST_F(MagviewWindow, WithoutATerminalTheWindowKeepsTheClosingScreenUntilAKey) {
  const Tour tour = tour_screens();
  magview_ = spawn({(build_dir() / "magview").string()}, dir_.path(), {x_.env(), "LUMO_FAST=1"}, log_);
  ASSERT_GT(magview_, 0);
  const std::string window = find_window();
  ASSERT_FALSE(window.empty()) << "no window appeared";
  std::string left;
  grab_until_shows(window, expected_screens().medieval, left);
  ASSERT_EQ(left, "") << "no chooser";
  run_shell(x("xdotool windowfocus --sync " + window + " key Return"));
  grab_until_shows(window, tour.menu1, left);  // keys typed during the intro would be lost
  ASSERT_EQ(left, "") << "no menu 1";
  run_shell(x("xdotool windowfocus --sync " + window + " key Down Down Down Down Down Down Down Return"));
  grab_until_shows(window, tour.closing, left);
  ASSERT_EQ(left, "") << "the window does not show the closing screen whole";
  const auto ended = [&] { return !fs::exists(dir_.path() / "data"); };
  const auto give_up = Clock::now() + kPatience;
  while (!ended() && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(ended()) << "the data directory is left behind";
  grab_until_shows(window, tour.closing, left);
  EXPECT_EQ(left, "") << "the window no longer shows the closing screen";
  ASSERT_EQ(wait_exit(magview_, std::chrono::seconds(0)), -1) << "the window waits for a key";
  // A key the sign-off's last step took is dropped there: press until one
  // reaches the wait.
  int status = -1;
  while (status < 0 && Clock::now() < give_up + kPatience) {
    run_shell(x("xdotool windowfocus --sync " + window + " key Return 2>/dev/null"));
    status = wait_exit(magview_, std::chrono::seconds(1));
  }
  EXPECT_EQ(status, 0);
  magview_ = -1;
}

// Every way a window run is stopped from outside cleans up as a closed
// terminal does.
TEST_F(MagviewWindow, CtrlCAndSignalsCleanUpToo) {
  struct Case {
    const char* way;
    int exit_status;
  };
  constexpr Case kCases[] = {{"ctrl+c", 130}, {"SIGTERM", 128 + SIGTERM}, {"SIGINT", 128 + SIGINT}};
  for (const Case& c : kCases) {
    magview_ = spawn({(build_dir() / "magview").string()}, dir_.path(), {x_.env(), "LUMO_FAST=1"}, log_);
    ASSERT_GT(magview_, 0);
    const std::string window = find_window();  // chosen without --window: stdin is no terminal
    ASSERT_FALSE(window.empty()) << c.way << ": no window appeared";
    const auto give_up = Clock::now() + kPatience;
    while (!fs::exists(dir_.path() / "data") && Clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(dir_.path() / "data")) << c.way;
    if (std::string(c.way) == "ctrl+c") {
      run_shell(x("xdotool windowfocus --sync " + window + " key ctrl+c"));
    } else {
      ::kill(magview_, std::string(c.way) == "SIGTERM" ? SIGTERM : SIGINT);
    }
    EXPECT_EQ(wait_exit(magview_, std::chrono::seconds(30)), c.exit_status) << c.way;
    magview_ = -1;
    EXPECT_FALSE(fs::exists(dir_.path() / "data")) << c.way << ": the data directory is left behind";
  }
}

// Another X client destroys the window (xdotool windowclose): X reports the
// run's next requests on it as errors, which Xlib's own handler answers with
// exit(1). The run ends as a closed window does: a hang-up, data/ removed.
TEST_F(MagviewWindow, AWindowDestroyedByAnotherClientIsAHangUp) {
  magview_ = spawn({(build_dir() / "magview").string(), "--window"}, dir_.path(), {x_.env()}, log_);
  ASSERT_GT(magview_, 0);
  const std::string window = find_window();
  ASSERT_FALSE(window.empty()) << "no window appeared";
  const auto give_up = Clock::now() + kPatience;
  while (!fs::exists(dir_.path() / "data" / "mag1.dat") && Clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(dir_.path() / "data" / "mag1.dat"));
  run_shell(x("xdotool windowclose " + window));
  EXPECT_EQ(wait_exit(magview_, std::chrono::seconds(30)), 128 + SIGHUP)
      << run_shell("cat " + shell_quote(log_.string())).output;
  magview_ = -1;
  EXPECT_FALSE(fs::exists(dir_.path() / "data")) << "the data directory is left behind";
  EXPECT_EQ(run_shell("cat " + shell_quote(log_.string())).output.find("X Error"), std::string::npos);
}

// dosrun --play --window: Pictureview shows a GIF in the window until a key
// goes down, and a lone Shift is such a key.
TEST_F(MagviewWindow, DosrunPlaysInAWindowAndALoneShiftEndsAnAnyKeyWait) {
  ASSERT_EQ(run_shell("cd " + shell_quote(dir_.path().string()) + " && unzip -o -q data.dat pv.exe 1.gif").exit_code, 0);
  magview_ = spawn({(build_dir() / "dosrun").string(), "--play", "--window", "--fast", "pv.exe 1.gif"}, dir_.path(),
                   {x_.env()}, log_);
  ASSERT_GT(magview_, 0);
  const std::string window = find_window("dosrun");
  ASSERT_FALSE(window.empty()) << "no window appeared";
  // The colours a grab holds: mode 13h's picture has hundreds, a text
  // screen at most the 16 text colours.
  const auto colours_shown = [&] { return colours_of(grab(window)).size(); };
  const auto wait_for_colours = [&](const std::function<bool(std::size_t)>& wanted) {
    const auto give_up = Clock::now() + kPatience;
    std::size_t count = colours_shown();
    while (!wanted(count) && Clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      count = colours_shown();
    }
    return count;
  };
  EXPECT_GT(wait_for_colours([](std::size_t n) { return n > 200; }), 200u) << "no picture of 256 colours";
  EXPECT_EQ(wait_exit(magview_, std::chrono::seconds(0)), -1) << "the picture waits for a key";
  // The shift ends the picture: text mode again, the window keeps that last
  // screen (no terminal takes it) until one more key.
  run_shell(x("xdotool windowfocus --sync " + window + " key shift"));
  EXPECT_LE(wait_for_colours([](std::size_t n) { return n <= 16; }), 16u) << "text mode again after the key";
  run_shell(x("xdotool windowfocus --sync " + window + " key Return"));
  EXPECT_EQ(wait_exit(magview_, std::chrono::seconds(30)), 0);
  magview_ = -1;
}

// The extras menu's GIF entry in the window: Pictureview's mode 13h fills
// it with the plasma's own colours, not a cell of text, and after a key the
// menu stands again as it stood when it was opened.
TEST_F(MagviewWindow, TheExtrasGifShowsInMode13hAndTheMenuReturns) {
  const MagviewScreens screens =
      magview_screens({{keys::kEnter},
                       {keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kEnter},
                       {keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kDown},
                       {keys::kEnter},
                       {keys::kSpace}});
  ASSERT_EQ(screens.at_waits.size(), 6u);
  const Display& menu1 = screens.at_waits[1];
  const Display& on_gif = screens.at_waits[3];  // the bar on the GIF's entry
  const Display& plasma = screens.at_waits[4];
  const Display& back = screens.at_waits[5];
  ASSERT_NE(screen_rows(on_gif, 1, 25).find("LuMo plasma in 256 colours"), std::string::npos)
      << screen_rows(on_gif, 1, 25);
  ASSERT_TRUE(plasma.in_graphics_mode()) << "the headless run shows no mode 13h";
  ASSERT_FALSE(back.in_graphics_mode());
  const Display& extras = screens.at_waits[2];
  // The menu comes back as it first stood (the bar on its first entry), as after the module player.
  EXPECT_EQ(differing_cells(rgb_of(*render_screen(extras)), rgb_of(*render_screen(back))), "")
      << "the headless run's menu came back otherwise";

  magview_ = spawn({(build_dir() / "magview").string(), "--window"}, dir_.path(), {x_.env()}, log_);
  ASSERT_GT(magview_, 0);
  const std::string window = find_window();
  ASSERT_FALSE(window.empty()) << "no window appeared";
  std::string left;
  grab_until_shows(window, expected_screens().medieval, left);
  ASSERT_EQ(left, "") << "no chooser";
  run_shell(x("xdotool windowfocus --sync " + window + " key Return"));
  grab_until_shows(window, menu1, left);  // keys typed during the intro would be lost
  ASSERT_EQ(left, "") << "no menu 1";
  run_shell(x("xdotool windowfocus --sync " + window + " key Down Down Down Down Down Return"));
  grab_until_shows(window, extras, left);
  ASSERT_EQ(left, "") << "no extras menu";
  run_shell(x("xdotool windowfocus --sync " + window + " key Down Down Down Down Down Down"));
  grab_until_shows(window, on_gif, left);
  ASSERT_EQ(left, "") << "the bar is not on the GIF's entry";

  run_shell(x("xdotool windowfocus --sync " + window + " key Return"));
  const RgbImage expected = window_picture(plasma, 720, 540);
  const auto give_up = Clock::now() + kPatience;
  RgbImage shown = grab(window);
  while (differing_pixels(shown, expected) != 0 && Clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    shown = grab(window);
  }
  // Every pixel the picture's: no cell of the menu is left anywhere.
  EXPECT_EQ(differing_pixels(shown, expected), 0) << "the window does not show the plasma whole";
  EXPECT_GT(colours_of(shown).size(), 200u) << "no picture of 256 colours";

  // After a key the menu as the window first showed it (the same picture as
  // the headless run's menu after the key, checked above).
  run_shell(x("xdotool windowfocus --sync " + window + " key space"));
  grab_until_shows(window, extras, left);
  EXPECT_EQ(left, "") << "the extras menu did not come back as it stood";
}

// Under Wayland alone (WAYLAND_DISPLAY, no DISPLAY): the window shows the
// picture, takes keys, and the compositor going away is a hang-up that
// removes the data directory.
class MagviewWayland : public MagviewWindow {
 protected:
  void SetUp() override {
    if (run_shell("command -v weston").exit_code != 0)
      GTEST_SKIP() << "weston missing (scripts/install-deps.sh installs it)";
    MagviewWindow::SetUp();
    if (IsSkipped()) return;
    compositor_ = std::make_unique<Compositor>(x_, log_);
    ASSERT_FALSE(compositor_->x_window().empty()) << "weston did not come up; it wrote:\n"
                                                  << run_shell("cat " + shell_quote(log_.string())).output;
    // The compositor draws its pointer over the window: into the top left corner.
    run_shell(x("xdotool mousemove 0 0"));
  }

  // Grabs weston's output (the window alone, 720x540) until it shows the
  // display in some phase, but for the cells under the pointer.
  std::string left_until_shows(const Display& display, RgbImage& last) {
    const std::regex under_pointer(R"(\([12],[123]\) )");
    const auto give_up = Clock::now() + kPatience;
    std::string left;
    do {
      last = unstretched(grab(compositor_->x_window()));
      left = last.empty() ? "no 720x540 grab" : std::regex_replace(mismatches(last, display), under_pointer, "");
      if (left.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < give_up);
    return left;
  }

  std::unique_ptr<Compositor> compositor_;
};

TEST_F(MagviewWayland, ChooserShowsTheFontTakesKeysAndTheCompositorGoingAwayRemovesTheDataDirectory) {
  const Expected expected = expected_screens();
  std::vector<std::string> env = compositor_->env();
  // Under the sanitizers: Mesa's GL driver, which SDL loads for the window
  // and unloads at the end, leaves memory that LeakSanitizer cannot name a
  // library for (it is gone by the exit). Every other check stays on.
  if (const char* asan = std::getenv("ASAN_OPTIONS"))
    env.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
  magview_ = spawn({(build_dir() / "magview").string(), "--window"}, dir_.path(), env, log_);
  ASSERT_GT(magview_, 0);
  RgbImage medieval;
  ASSERT_EQ(left_until_shows(expected.medieval, medieval), "") << "cells unlike the chooser's first picture";
  EXPECT_TRUE(fs::is_directory(dir_.path() / "data"));

  // A click on the window first: weston gives a new window the keyboard
  // when it gets round to it, and a key sent before then is lost; the
  // click makes it so before the key, in the order the events come.
  run_shell(x("xdotool windowfocus --sync " + compositor_->x_window() + " click 1 key Down"));
  RgbImage ibm;
  ASSERT_EQ(left_until_shows(expected.ibm, ibm), "") << "cells unlike the chooser after Down";

  compositor_->end();
  EXPECT_EQ(wait_exit(magview_, std::chrono::seconds(30)), 128 + SIGHUP) << "the compositor's end is a hang-up";
  magview_ = -1;
  EXPECT_FALSE(fs::exists(dir_.path() / "data")) << "the data directory is left behind";
  EXPECT_TRUE(fs::exists(dir_.path() / "data.dat"));
}

}  // namespace
}  // namespace lumo::test
