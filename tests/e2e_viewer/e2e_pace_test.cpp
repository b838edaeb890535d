// The real build/magview in tmux at the PC's pace (no LUMO_FAST), the
// terminal polled every few milliseconds as a reader's eyes would: the
// title box stands while the archive unpacks, and the intro's wipe is seen
// on its way before the menu comes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tests/harness/magview_in_tmux.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Polls every couple of milliseconds (a capture itself takes a few): the
// wait ends on the content, the short gap only lets short screens be seen.
bool poll_until(const std::function<bool()>& seen) {
  const auto give_up = Clock::now() + kScreenPatience;
  while (Clock::now() < give_up) {
    if (seen()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// The archive copied into the data directory for the unpack: data.exe in
// whatever case the copy gave it.
bool holds_archive_copy(const fs::path& data) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(data, error)) {
    std::string name = entry.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name == "data.exe") return true;
  }
  return false;
}

std::string repeated(const std::string& glyph, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += glyph;
  return out;
}

TEST(EndToEndPace, TheTitleBoxStandsThroughTheUnpackAndTheWipeIsSeen) {
  LUMO_SKIP_WITHOUT_MAGVIEW_IN_TMUX();
  MagviewInTmux run;
  TmuxSession& tmux = run.tmux();

  // Until the font chooser: whether the box was seen, and seen once the
  // archive's copy was there to unpack (how long it stands is measured on
  // the fake clock, tests/viewer/pace_test.cpp).
  bool box_seen = false;
  bool box_seen_unpacking = false;
  const bool chooser = poll_until([&] {
    const bool unpacking = holds_archive_copy(run.dir() / "data");
    const TermScreen screen = tmux.screen();
    if (screen.row_text(9).find("DECRUNCING . . .") != std::string::npos && !screen.contains("Use Coursor UP")) {
      box_seen = true;
      box_seen_unpacking = box_seen_unpacking || unpacking;
    }
    return shows_font_chooser(screen, "MEDIEVAL");
  });
  ASSERT_TRUE(chooser) << tmux.capture_text();
  ASSERT_TRUE(box_seen) << "the title box was never on the screen before the font chooser";
  EXPECT_TRUE(box_seen_unpacking) << "the title box was gone before the unpack began";

  tmux.send_keys({"Enter"});
  const std::string shades[] = {repeated("▓", 80), repeated("▒", 80), repeated("░", 80)};
  bool wipe_seen = false;
  const MenuText menu = read_menu(run.dir() / "data" / "mag1.dat");
  const bool in_menu = poll_until([&] {
    const TermScreen screen = tmux.screen();
    for (const std::string& shade : shades) wipe_seen = wipe_seen || screen.row_text(12) == shade;
    return shows_menu(screen, menu, 8);
  });
  ASSERT_TRUE(in_menu) << tmux.capture_text();
  EXPECT_TRUE(wipe_seen) << "no pass of start1.cls was ever seen";
}

}  // namespace
}  // namespace lumo::test
