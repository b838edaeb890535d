// The magazine's page: the plain-text edition built in a directory of its
// own, then magview on the page's canvas, in the directory the page filled
// with data.dat and kvx.com.
#include <emscripten.h>
#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <vector>

#include "platform/headless_host.h"
#include "platform/machine.h"
#include "platform/run_on_host.h"
#include "platform/screen_state.h"
#include "platform/web/web_host.h"
#include "services/leftovers.h"
#include "services/run_to_end.h"
#include "services/runtime.h"
#include "textedition/textedition.h"
#include "viewer/flow.h"

EM_JS(void, lumo_offer_edition, (const char* path), { Module.lumo.offerFile(UTF8ToString(path)); });

EM_JS(void, lumo_program_ended, (int exit_code), { Module.lumo.programEnded(exit_code); });

namespace {

const lumo::WebHost* shown_host = nullptr;

// The viewer on the page's host, once the page's directory has a data
// directory of ours; the closing screen stays on the canvas.
lumo::ProgramOutcome run_viewer(lumo::Machine& machine, const std::filesystem::path& start) {
  if (const auto refusal = lumo::prepare_data_directory(start, "magview")) return {1, false, *refusal + '\n'};
  return lumo::run_magview_program(machine, false);
}

// Builds lumo01.asc in `dir` from the magazine's two files, as textedition
// does: its key waits are answered with Enter, its work and pauses take no
// time, so it never hands the browser its turn. It runs before the viewer:
// a run claims one data directory per process. Returns its exit code.
int run_text_edition(const std::filesystem::path& magazine, const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (const char* name : {"data.dat", "kvx.com"}) {
    std::filesystem::copy_file(magazine / name, dir / name, std::filesystem::copy_options::overwrite_existing, ec);
  }
  lumo::HeadlessHost host;
  host.set_idle_hook([&host](lumo::WaitReason reason, std::int64_t deadline_us) {
    if (reason == lumo::WaitReason::key && deadline_us == lumo::Host::kForever) {
      host.keyboard()->press(lumo::keys::kEnter);
    }
  });
  return lumo::run_on_host(host, {"textedition", "", dir}, [&dir](lumo::Machine& machine) -> lumo::ProgramOutcome {
    if (const auto refusal = lumo::prepare_data_directory(dir, "textedition")) return {1, false, *refusal + '\n'};
    return lumo::run_textedition_program(machine);
  });
}

}  // namespace

// The viewer's display as the canvas shows it, for the page's tests to
// compare the canvas with the picture the native build draws of it.
// Returns the bytes' address; their count is lumo::kScreenStateBytes.
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* lumo_screen_state() {
  static std::vector<std::uint8_t> state;
  state = shown_host != nullptr && !shown_host->drawn_state().empty()
              ? shown_host->drawn_state()
              : std::vector<std::uint8_t>(lumo::kScreenStateBytes, 0);
  return state.data();
}

namespace {

int run_page(int argc, char** argv) {
  // Emscripten's process starts with umask 0777, so every file the
  // programs create (copy, the unpack) would be unreadable in its file
  // system; the usual mask of a reader's shell instead.
  ::umask(022);
  const std::filesystem::path magazine = argc > 1 ? argv[1] : "/magazine";
  if (run_text_edition(magazine, "/edition") == 0) lumo_offer_edition("/edition/lumo01.asc");
  // The host outlives the run: the canvas keeps the closing screen.
  static lumo::WebHost host(magazine);
  shown_host = &host;
  const int exit_code = lumo::run_on_host(host, {"magview", "", magazine},
                                          [&](lumo::Machine& machine) { return run_viewer(machine, magazine); });
  lumo_program_ended(exit_code);
  return exit_code;
}

}  // namespace

// An exception that would leave the program (no memory, say) ends it as
// a failure the page says, not as an abort that leaves the page waiting.
int main(int argc, char** argv) {
  try {
    return run_page(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "magview: " << e.what() << '\n';
    lumo_program_ended(1);
    return 1;
  }
}
