#pragma once
// A headless viewer for the menu and pager tests: the harness's session
// (temp dir, machine on a fake clock, runtime) whose current directory is a
// data directory of small files the test writes, a key script fed one key
// each time the program waits for a key, and the screen as it was at every
// such wait (and, on request, at every pause).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless_host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "services/data_directory.h"
#include "services/runtime.h"
#include "tests/harness/paths.h"
#include "tests/harness/screen.h"
#include "tests/harness/session.h"
#include "viewer/flow.h"

namespace lumo::test {

// The art files the menus and pagers type: empty, so the screens show only
// what the menus and pagers draw.
inline constexpr const char* kArtFiles[] = {
    "logo.ans", "logo.cls", "artik.ans", "artik.cls", "ansi.ans", "ansi.cls",
    "backg.ans", "rep.ans",  "rep.cls",   "gigs.ans",
};

class ViewerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = std::make_unique<Session>();
    std::filesystem::create_directories(data_dir());
    // As the unpack leaves it: this run's own data directory, current.
    ASSERT_EQ(session_->runtime.data_directory().claim(root_dir()), DataDirectory::Claim::claimed);
    session_->machine.dos.set_current_directory(data_dir());
    for (const char* art : kArtFiles) write_file(art, "");
    viewer_ = std::make_unique<Viewer>(session_->runtime);
    // The screens are recorded at every wait, so this fixture keeps its own
    // key script in place of the session's.
    session_->host.set_idle_hook([this](WaitReason reason, std::int64_t) { on_idle(reason); });
    script_.clear();
    key_wait_dumps_.clear();
    key_wait_texts_.clear();
    key_wait_screens_.clear();
    key_wait_pauses_.clear();
    key_wait_generations_.clear();
    pause_texts_.clear();
    record_pauses_ = false;
  }

  void TearDown() override {
    viewer_.reset();
    session_.reset();
  }

  // A fresh machine and data directory, for a table of cases that each
  // need one.
  void reset() {
    TearDown();
    SetUp();
  }

  std::filesystem::path data_dir() const { return session_->dir() / "data"; }
  std::filesystem::path root_dir() const { return session_->dir(); }

  void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream out(data_dir() / name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  // A list file: the given items, one a line, CR LF after each.
  void write_list(const std::string& name, const std::vector<std::string>& items) {
    std::string bytes;
    for (const std::string& item : items) bytes += item + "\r\n";
    write_file(name, bytes);
  }

  // Sixteen items: entry texts "<prefix> entry k", descriptions "<prefix> note k".
  static std::vector<std::string> menu_items(const std::string& prefix) {
    std::vector<std::string> items;
    for (int k = 1; k <= 8; ++k) items.push_back(prefix + " entry " + std::to_string(k));
    for (int k = 1; k <= 8; ++k) items.push_back(prefix + " note " + std::to_string(k));
    return items;
  }

  void write_menus() {
    write_list("mag1.dat", menu_items("Main"));
    write_list("mag2.dat", menu_items("Extras"));
    write_list("mag3.dat", menu_items("Articles"));
  }

  // An article of `count` lines "Item 001" ... each ended by CR LF.
  static std::string numbered_article(int count) {
    std::string bytes;
    for (int k = 1; k <= count; ++k) bytes += item_name(k) + "\r\n";
    return bytes;
  }
  static std::string item_name(int k) {
    std::string digits = std::to_string(k);
    return "Item " + std::string(3 - std::min<std::size_t>(3, digits.size()), '0') + digits;
  }

  // Keys fed one at a time, each when the program next waits for a key
  // with an empty keyboard. When they are used up, the next wait ends the
  // run with ScriptEnded.
  void script(std::initializer_list<Key> keys) { script_.insert(script_.end(), keys); }
  void script_repeat(Key key, int times) { script_.insert(script_.end(), times, key); }
  void clear_script() { script_.clear(); }

  // Runs the screens of the menus and pagers from `first` until one of
  // `stops` comes next, and returns it.
  ScreenId run_until(ScreenId first, std::initializer_list<ScreenId> stops) {
    ScreenId id = first;
    while (std::find(stops.begin(), stops.end(), id) == stops.end()) id = run_screen(id);
    return id;
  }

  ScreenId run_screen(ScreenId id) {
    switch (id) {
      case ScreenId::enter_menu1: return enter_menu1(viewer());
      case ScreenId::menu1_setup: return menu1_setup(viewer());
      case ScreenId::enter_section2: return enter_section2(viewer());
      case ScreenId::menu2_setup: return menu2_setup(viewer());
      case ScreenId::media_refresh: return media_refresh(viewer());
      case ScreenId::first_pager: return first_pager(viewer());
      case ScreenId::second_pager: return second_pager(viewer());
      default: break;
    }
    ADD_FAILURE() << "not a menu or pager screen: " << static_cast<int>(id);
    throw ScriptEnded();
  }

  Viewer& viewer() { return *viewer_; }
  ViewerState& state() { return viewer_->state; }
  Machine& machine() { return session_->machine; }
  Runtime& rt() { return session_->runtime; }
  HeadlessHost& host() { return session_->host; }
  const Display& display() const { return session_->machine.display; }
  const std::vector<std::string>& command_log() const { return session_->machine.command_log; }
  void clear_log() { session_->machine.command_log.clear(); }

  // The screen at each key wait (before its key was pressed), and at each
  // pause, in order.
  const std::vector<std::string>& key_waits() const { return key_wait_dumps_; }
  const std::vector<std::string>& pause_texts() const { return pause_texts_; }
  const std::vector<std::string>& key_wait_texts() const { return key_wait_texts_; }
  // How many pauses had been recorded when key wait k came.
  const std::vector<std::size_t>& key_wait_pauses() const { return key_wait_pauses_; }
  // The display's change count at key wait k: equal counts, nothing drawn.
  const std::vector<std::uint64_t>& key_wait_generations() const { return key_wait_generations_; }
  void record_pauses(bool on) { record_pauses_ = on; }

  // In a key script: a key that goes down but queues nothing (a lone Shift).
  static constexpr Key kShiftOnly{0, 0};

  // Row `row` of a screen text (Display::text(): 25 lines).
  static std::string row_of(const std::string& screen_text, int row) {
    std::istringstream lines(screen_text);
    std::string line;
    for (int r = 1; r <= row && std::getline(lines, line); ++r) {
    }
    return line;
  }
  // A row's text without trailing blanks.
  std::string row(int r) const { return trimmed(display().row_text(r)); }
  static std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  std::uint8_t attr(int r, int c) const { return display().at(r, c).attr; }

  // The display as it was at key wait k.
  const Display& key_wait_screen(std::size_t k) const { return key_wait_screens_.at(k); }

 private:
  void on_idle(WaitReason reason) {
    if (reason == WaitReason::pause) {
      if (record_pauses_) pause_texts_.push_back(session_->machine.display.text());
      return;
    }
    const Display& display = session_->machine.display;
    key_wait_dumps_.push_back(display.dump());
    key_wait_texts_.push_back(display.text());
    key_wait_screens_.push_back(display);
    key_wait_pauses_.push_back(pause_texts_.size());
    key_wait_generations_.push_back(display.generation());
    if (script_.empty()) throw ScriptEnded();
    const Key key = script_.front();
    script_.pop_front();
    if (key == kShiftOnly) {
      session_->machine.keyboard.press_without_key();
    } else {
      session_->machine.keyboard.press(key);
    }
  }

  std::unique_ptr<Session> session_;
  std::unique_ptr<Viewer> viewer_;
  std::deque<Key> script_;
  std::vector<std::string> key_wait_dumps_;
  std::vector<std::string> key_wait_texts_;
  std::vector<Display> key_wait_screens_;
  std::vector<std::string> pause_texts_;
  std::vector<std::size_t> key_wait_pauses_;
  std::vector<std::uint64_t> key_wait_generations_;
  bool record_pauses_ = false;
};

}  // namespace lumo::test
