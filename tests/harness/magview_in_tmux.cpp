/*
 * Runs the viewer in tmux from a private copy of the magazine and steps it through screens it
 * recognises by their text. The constructor copies the files before the session starts, since the
 * program runs in that directory. The waits then compare the pane with what is expected there.
 */
#include "tests/harness/magview_in_tmux.h"

#include <stdexcept>

#include "tests/harness/paths.h"

namespace lumo::test {

namespace fs = std::filesystem;

std::optional<std::string> MagviewInTmux::unavailable_reason() {
  if (auto reason = TmuxSession::unavailable_reason()) return reason;
  if (!fs::exists(build_dir() / "magview") || !fs::exists(build_dir() / "magazine" / "data.dat")) {
    return std::string("needs build/magview and build/magazine/");
  }
  return std::nullopt;
}

MagviewInTmux::MagviewInTmux(std::vector<std::string> environment) {
  if (!copy_magazine(dir())) throw std::runtime_error("build/magazine could not be copied");
  TmuxSession::Options options;
  options.command = (build_dir() / "magview").string();
  options.working_dir = dir();
  options.environment = std::move(environment);
  tmux_.emplace(options);
}

bool MagviewInTmux::wait_for_chooser() {
  return tmux().wait_for_screen([](const TermScreen& s) { return shows_font_chooser(s, "MEDIEVAL"); });
}

// The list file is read once, before waiting, so it must already be in data/; copy_magazine() does
// not put it there.
bool MagviewInTmux::wait_for_menu(const char* list_file, int bar_row) {
  const MenuText menu = read_menu(dir() / "data" / list_file);
  return tmux().wait_for_screen([&](const TermScreen& s) { return shows_menu(s, menu, bar_row); });
}

std::optional<int> MagviewInTmux::leave_by_the_exit_entry() {
  tmux().send_keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down"});
  if (!wait_for_menu("mag1.dat", 15)) return std::nullopt;
  tmux().send_keys({"Enter"});
  return tmux().wait_for_exit();
}

}  // namespace lumo::test
