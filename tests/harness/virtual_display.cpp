/*
 * Starts the X server and the Wayland compositor that windowed tests draw on, and stops them
 * again. Both classes launch their server through spawn(), learn that it is ready from something
 * the server itself produces (a display number on a pipe, a socket and an X window), and are left
 * with an empty name when that never comes. wait_exit() reaps the children and doubles as a test
 * of whether one still runs. The compositor is a client of the X display, so the VirtualDisplay
 * has to outlive it.
 */
#include "tests/harness/virtual_display.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "tests/harness/shell.h"

extern char** environ;

namespace lumo::test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

pid_t spawn(const std::vector<std::string>& args, const fs::path& dir, const std::vector<std::string>& env_extra,
            const fs::path& log) {
  // With env_extra holding "HOME=/x", an inherited "HOME=/root" gives the name "HOME=" and is
  // dropped. Keeping the '=' in the name stops HOME from matching HOMEPAGE.
  const auto replaced = [&](const std::string& entry) {
    if (entry.rfind("DISPLAY=", 0) == 0) return true;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (const std::string& extra : env_extra)
      if (extra.rfind(name, 0) == 0) return true;
    return false;
  };
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (!replaced(entry)) env.push_back(entry);
  }
  env.insert(env.end(), env_extra.begin(), env_extra.end());
  // argv and envp point into the strings of args and env, so neither vector may change from here
  // until posix_spawn has returned.
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string out = log.empty() ? std::string("/dev/null") : log.string();
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (!log.empty()) posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // File actions run in the order they were added: the log is opened before this change of
  // directory, so a relative log path is resolved in the caller's directory, not in dir.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// A patience of 0 polls once, so -1 then means the child is still running. SIGTERM (15) is
// reported as 143, SIGKILL (9) as 137.
int wait_exit(pid_t pid, std::chrono::seconds patience) {
  const auto give_up = Clock::now() + patience;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (Clock::now() >= give_up) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

VirtualDisplay::VirtualDisplay() {
  int fds[2];
  if (::pipe(fds) != 0) return;
  // -noreset: by default the server resets whenever its last client leaves
  // (each xdotool, SDL's probe connection), and a client connecting during
  // the reset is refused: on a loaded machine SDL then finds no X11.
  pid_ = spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten",
                "tcp", "-noreset"},
               "/", {});
  ::close(fds[1]);
  // The parent's copy of the write end is closed by now, so a server that dies without writing
  // ends this read with end of file instead of blocking it forever.
  std::string number;
  char ch;
  while (::read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
  ::close(fds[0]);
  if (!number.empty()) name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    wait_exit(pid_, std::chrono::seconds(10));
  }
}

// A fixed name is enough, because each Compositor puts its socket in a runtime directory of its
// own.
constexpr const char* kSocket = "lumo-test";

Compositor::Compositor(const VirtualDisplay& x, const fs::path& log) {
  if (x.name().empty()) return;
  const fs::path& dir = runtime_dir_.path();
  pid_ = spawn({"/usr/bin/weston", "--no-config", "--backend=x11-backend.so", "--shell=kiosk-shell.so", "--use-pixman",
                "--width=720", "--height=540", "--idle-time=0", std::string("--socket=") + kSocket},
               dir, {x.env(), "XDG_RUNTIME_DIR=" + dir.string()}, log);
  if (pid_ < 0) return;
  const auto give_up = Clock::now() + std::chrono::seconds(30);
  // The socket alone is not enough: keys are typed into weston's X window, so the loop also waits
  // until xdotool finds it. It gives up after 30 seconds or as soon as weston ends.
  while (Clock::now() < give_up && wait_exit(pid_, std::chrono::seconds(0)) < 0) {
    if (fs::exists(dir / kSocket)) {
      const ShellRun found = run_shell(x.env() + " xdotool search --classname weston-1 2>/dev/null");
      if (found.exit_code == 0 && !found.output.empty()) {
        x_window_ = found.output.substr(0, found.output.find('\n'));
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

Compositor::~Compositor() { end(); }

std::vector<std::string> Compositor::env() const {
  return {std::string("WAYLAND_DISPLAY=") + kSocket, "XDG_RUNTIME_DIR=" + runtime_dir_.path().string()};
}

// May be called before the destructor: pid_ becomes -1, so the second call returns at once.
void Compositor::end() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (wait_exit(pid_, std::chrono::seconds(10)) < 0) {
    ::kill(pid_, SIGKILL);
    wait_exit(pid_, std::chrono::seconds(10));
  }
  pid_ = -1;
}

}  // namespace lumo::test
