// The Linux console's font through the seam: what is saved, what goes in
// when fon.com loads a font, and that the reader's font comes back on every
// way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <string>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/host_shared/exit_guard.h"
#include "platform/rom_font.h"
#include "platform/terminal/console_font.h"

namespace lumo {
namespace {

// A console that records what it is told; set calls also say so on stderr
// (with write(2): they may run in a signal handler).
class FakeConsole : public ConsoleFontDevice {
 public:
  FakeConsole() {
    reader.width = 8;
    reader.height = 14;
    reader.charcount = 512;
    reader.data.assign(512 * 32, 0x5A);
    reader_map = {{0x41, 0x41}, {0x2554, 0xC9}, {0x263A, 0x101}};
    font = reader;
    map = reader_map;
  }
  bool get_font(ConsoleFont& out) override {
    ++gets;
    if (!readable) return false;
    out = font;
    return true;
  }
  bool set_font(const ConsoleFont& in) override {
    ++font_sets;
    font = in;
    say(in == reader ? "reader font back\n" : "font set\n");
    return true;
  }
  bool get_map(std::vector<UnicodeToGlyph>& out) override {
    out = map;
    return true;
  }
  bool set_map(const std::vector<UnicodeToGlyph>& in) override {
    ++map_sets;
    map = in;
    return true;
  }
  static void say(const char* text) { [[maybe_unused]] ssize_t n = ::write(2, text, std::char_traits<char>::length(text)); }

  bool readable = true;
  int gets = 0;
  int font_sets = 0;
  int map_sets = 0;
  ConsoleFont reader, font;
  std::vector<UnicodeToGlyph> reader_map, map;
};

std::vector<std::uint8_t> made_up_font() {
  std::vector<std::uint8_t> glyphs(rom_font().begin(), rom_font().end());
  for (std::size_t i = 0; i < glyphs.size(); i += 3) glyphs[i] ^= 0x3C;
  return glyphs;
}

TEST(ConsoleFont, OnlyALinuxConsoleWhoseFontCanBeReadIsTouched) {
  struct Case {
    const char* term;
    bool readable;
    bool active;
    int gets;
  };
  constexpr Case kCases[] = {
      {"linux", true, true, 1}, {"linux", false, false, 1}, {"xterm-256color", true, false, 0}, {nullptr, true, false, 0}};
  for (const Case& c : kCases) {
    FakeConsole console;
    console.readable = c.readable;
    Display display;
    {
      ConsoleFontKeeper keeper(console, c.term);
      EXPECT_EQ(keeper.begin(), c.active) << (c.term ? c.term : "(no TERM)");
      keeper.show(display);
      EXPECT_EQ(console.gets, c.gets);
      EXPECT_EQ(console.font_sets, c.active ? 1 : 0);
    }
    EXPECT_EQ(console.font, console.reader) << "the reader's font is there again";
    EXPECT_EQ(console.map, console.reader_map);
  }
}

TEST(ConsoleFont, FonComsFontGoesInAndTheReadersComesBackOnce) {
  FakeConsole console;
  Display display;
  ConsoleFontKeeper keeper(console, "linux");
  ASSERT_TRUE(keeper.begin());
  EXPECT_EQ(console.font_sets, 0) << "nothing changes before the first present";

  keeper.show(display);  // the ROM font, and the code page 437 map
  EXPECT_EQ(console.font, console_font_of(display));
  EXPECT_EQ(console.map, cp437_console_map());
  EXPECT_EQ(console.map.size(), 255u);
  EXPECT_EQ(console.map[0xC9 - 1], (UnicodeToGlyph{0x2554, 0xC9}));  // ╔
  keeper.show(display);
  display.put(1, 1, 'x', 0x1F);
  keeper.show(display);
  EXPECT_EQ(console.font_sets, 1) << "an unchanged font is not sent again";

  const std::vector<std::uint8_t> med = made_up_font();
  display.load_font("med", med);
  keeper.show(display);
  EXPECT_EQ(console.font_sets, 2);
  ASSERT_EQ(console.font.width, 8u);
  ASSERT_EQ(console.font.height, 16u);
  ASSERT_EQ(console.font.charcount, 256u);
  for (int ch : {0x41, 0xC9, 0xDB, 0xFF}) {
    for (int row = 0; row < 32; ++row) {
      const std::uint8_t want = row < 16 ? med[ch * 16 + row] : 0;
      ASSERT_EQ(console.font.data[ch * 32 + row], want) << ch << " row " << row;
    }
  }
  EXPECT_EQ(console.map_sets, 1) << "the map is set once";

  keeper.restore();
  EXPECT_EQ(console.font, console.reader);
  EXPECT_EQ(console.map, console.reader_map);
  const int sets = console.font_sets;
  keeper.restore();
  keeper.show(display);
  EXPECT_EQ(console.font_sets, sets) << "after the restore nothing more goes to the console";
}

// A stop gives the reader's font back while the reader's shell runs; after
// the continue the magazine's goes in again though its glyphs did not change.
TEST(ConsoleFont, AStopGivesTheReadersFontBackAndTheContinueTheMagazines) {
  FakeConsole console;
  Display display;
  display.load_font("med", made_up_font());
  ConsoleFontKeeper keeper(console, "linux");
  ASSERT_TRUE(keeper.begin());
  keeper.show(display);
  ASSERT_EQ(console.font, console_font_of(display));
  keeper.give_back_while_stopped();
  EXPECT_EQ(console.font, console.reader);
  EXPECT_EQ(console.map, console.reader_map);
  keeper.show(display);
  EXPECT_EQ(console.font, console_font_of(display));
  EXPECT_EQ(console.map, cp437_console_map());
}

// Stops this process and waits until it continues: a helper process sends
// SIGCONT once it sees it stopped (a stop an orphaned group discards makes
// raise() return at once; the helper then ends with this process).
void stop_and_continue() {
  const pid_t stopped = ::getpid();
  if (::fork() == 0) {
    for (;;) {
      std::ifstream stat("/proc/" + std::to_string(stopped) + "/stat");
      std::string line;
      std::getline(stat, line);
      const auto state = line.rfind(')');
      if (state != std::string::npos && line.size() > state + 2 && line[state + 2] == 'T') break;
      if (::getppid() != stopped) ::_exit(0);
      ::usleep(1000);
    }
    ::kill(stopped, SIGCONT);
    ::_exit(0);
  }
  ::raise(SIGTSTP);
}

FakeConsole guarded_console;
Display guarded_display;
ConsoleFontKeeper guarded_keeper(guarded_console, "linux");

// The ways out that skip leave(): the exit guard's restore runs the keeper's.
void run_until(const std::function<void()>& way_out) {
  ConsoleFontKeeper& keeper = guarded_keeper;
  Display& display = guarded_display;
  keeper.begin();
  display.load_font("med", made_up_font());
  keeper.show(display);
  exit_guard::install(-1, -1, termios{}, termios{}, -1);
  way_out();
}

TEST(ConsoleFontDeathTest, TheReadersFontComesBackOnEveryWayOut) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_until([] { std::exit(3); }), ::testing::ExitedWithCode(3), "font set\nreader font back");
  // A stop (Ctrl-Z) and a continue, then the redraw's present, then the end.
  EXPECT_EXIT(run_until([] {
                stop_and_continue();
                guarded_keeper.show(guarded_display);
                std::exit(4);
              }),
              ::testing::ExitedWithCode(4), "font set\nreader font back\nfont set\nreader font back");
  EXPECT_EXIT(run_until([] { ::raise(SIGSEGV); }), ::testing::KilledBySignal(SIGSEGV), "reader font back");
  EXPECT_EXIT(run_until([] { ::raise(SIGABRT); }), ::testing::KilledBySignal(SIGABRT), "reader font back");
  // What an exception nobody catches ends in (gtest would catch a throw here).
  EXPECT_EXIT(run_until([] { std::terminate(); }), ::testing::KilledBySignal(SIGABRT), "reader font back");
  // A second interrupt (the first is left to wait(), which never comes here).
  EXPECT_EXIT(run_until([] {
                ::raise(SIGTERM);
                ::raise(SIGTERM);
              }),
              ::testing::KilledBySignal(SIGTERM), "reader font back");
}

}  // namespace
}  // namespace lumo
