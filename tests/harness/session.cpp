/*
 * Runs a program function on a headless machine and feeds it from a queue of scripted steps. The
 * constructor hooks on_wait into the host, so the script moves on from inside the program's own
 * waits. When the queue is empty, on_wait throws; the exception unwinds the program back to
 * run_program, which turns it into a RunResult. Steps therefore have to be queued before the run,
 * or by an action during it.
 */
#include "tests/harness/session.h"

#include <fstream>
#include <ostream>
#include <stdexcept>

#include "tests/harness/paths.h"
#include "viewer/flow.h"

namespace lumo::test {

std::ostream& operator<<(std::ostream& out, const RunResult& result) {
  switch (result.ending) {
    case Ending::program_end: return out << "program end, exit code " << result.exit_code;
    case Ending::script_ended: return out << "script ended";
    case Ending::failure:
      return out << "failure \"" << result.failure_message << "\" in " << result.failure_place;
    case Ending::hot_key_handover: return out << "hot-key hand-over " << result.hot_key;
  }
  return out;
}

Session::Session() : machine(host, temp.path()), runtime(machine) {
  // The hook keeps `this`, so a session must stay where it was built; the deleted copy operations
  // see to that.
  host.set_idle_hook([this](WaitReason reason, std::int64_t) { on_wait(reason); });
}

void Session::copy_in(const std::filesystem::path& folder) {
  std::filesystem::copy(folder, dir(),
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::overwrite_existing);
}

void Session::write_file(std::string_view relative, std::string_view bytes) {
  const std::filesystem::path file = dir() / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void Session::keys(std::initializer_list<Key> keys) {
  script_.push_back(Step{Step::Kind::keys, std::vector<Key>(keys), {}, 0});
}

void Session::text_keys(std::string_view text) {
  // "ab" takes two key waits to type, while one keys() call with both keys would press them at the
  // same wait.
  for (const char ch : text) key(keys::printable(ch));
}

void Session::shift() { script_.push_back(Step{Step::Kind::shift, {}, {}, 0}); }

void Session::at_key_wait(std::function<void()> action) {
  script_.push_back(Step{Step::Kind::action, {}, std::move(action), 0});
}

void Session::advance_clock_us(std::int64_t us) {
  script_.push_back(Step{Step::Kind::clock, {}, {}, us});
}

void Session::idle(int waits) {
  for (int i = 0; i < waits; ++i) script_.push_back(Step{Step::Kind::idle, {}, {}, 0});
}

void Session::on_wait(WaitReason reason) {
  if (reason != WaitReason::key) return;
  ++key_waits_;
  while (!script_.empty()) {
    // The step leaves the queue before it runs: steps_left() called in an action no longer counts
    // it, and steps the action adds go behind those still queued.
    Step step = std::move(script_.front());
    script_.pop_front();
    switch (step.kind) {
      case Step::Kind::keys:
        for (const Key& key : step.keys) machine.keyboard.press(key);
        return;
      case Step::Kind::shift: machine.keyboard.press_without_key(); return;
      case Step::Kind::idle: return;
      // This break leaves only the switch, so the loop takes the next step within the same wait;
      // the returns above end the wait.
      case Step::Kind::action: step.action(); break;
      case Step::Kind::clock: host.advance_us(step.clock_us); break;
    }
  }
  throw ScriptEnded();
}

RunResult Session::run_program(const std::function<void(Runtime&)>& program, FailureMode mode) {
  RunResult result;
  try {
    // Two levels, because report_failure runs inside a handler and can itself end in an exception,
    // such as ScriptEnded at its key wait. Handlers of the same try would not catch that; the
    // outer ones do.
    try {
      program(runtime);
      result.ending = Ending::program_end;  // returned without end_program
    } catch (const Failure& failure) {
      if (mode == FailureMode::record) {
        result.ending = Ending::failure;
        result.failure_message = failure.message();
        result.failure_place = failure.place();
      } else {
        runtime.report_failure(failure);
      }
    }
  } catch (const ProgramEnd& end) {
    result.ending = Ending::program_end;
    result.exit_code = end.exit_code;
  } catch (const ScriptEnded&) {
    result.ending = Ending::script_ended;
  } catch (const HotKeyHandover& handover) {
    result.ending = Ending::hot_key_handover;
    result.hot_key = handover.key;
  }
  return result;
}

MagviewScreens magview_screens(const std::vector<std::vector<Key>>& key_groups) {
  MagviewScreens out;
  Session session;
  session.copy_in(build_dir() / "magazine");
  for (const std::vector<Key>& group : key_groups) {
    // The action and the first key of the group share one wait, so the screen is copied before
    // that key is pressed. An empty group gives the same screen twice, and a viewer that ends
    // early leaves at_waits shorter.
    session.at_key_wait([&] { out.at_waits.push_back(session.display()); });
    for (const Key key : group) session.key(key);
  }
  session.at_key_wait([&] { out.at_waits.push_back(session.display()); });
  session.run_program([](Runtime& runtime) {
    Viewer viewer(runtime);
    run_magview(viewer);
  });
  out.last = session.display();
  return out;
}

}  // namespace lumo::test
