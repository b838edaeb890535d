/*
 * Runs a command in a pane of a private tmux server, types into it and reads its screen back.
 * Requests to tmux go through run_program as separate client processes, which find the server by
 * its socket name; the command's exit status comes through a file the pane's shell writes. Raw
 * captures are replayed into a model terminal to get cells. Nothing announces that the program has
 * drawn or ended, so the waiting methods poll through wait_until. kill() stops the server and then
 * sees to the processes that were in the pane.
 */
#include "tests/harness/tmux.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/harness/shell.h"

namespace lumo::test {
namespace {

// Runs a program without a shell; returns its standard output.
std::string run_program(const std::vector<std::string>& args, int* exit_code) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::unsetenv("TMUX");  // never talk to a tmux the tests run inside
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // Reading to the end comes before waitpid: a child with more output than the pipe holds would
  // block in write while the parent waited for it. The end is seen only because the parent has
  // closed its own write end.
  std::string output;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) output.append(buffer, got);
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // 127 is also what the child returns when execvp could not start the program; -1 stands for an
  // end by a signal.
  if (exit_code != nullptr) *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

// A process as /proc shows it: its parent, its state letter and when it
// started (which tells it from a later process given the same number).
struct ProcessStat {
  int parent = 0;
  char state = 0;
  unsigned long long start_time = 0;
};

std::optional<ProcessStat> read_stat(int pid) {
  const std::string stat = proc_file(pid, "stat");
  // The command name in parentheses may itself hold blanks or ')', so fields are counted from the
  // last ')': the state is field 3 and the parent field 4.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(close + 1));
  ProcessStat out;
  rest >> out.state >> out.parent;
  std::string skipped;
  for (int field = 5; field < 22; ++field) rest >> skipped;  // to field 22, starttime
  if (!(rest >> out.start_time)) return std::nullopt;
  return out;
}

std::vector<int> child_pids(int pid) {
  std::vector<int> children;
  std::error_code error;
  // With an error code given, a /proc that cannot be opened yields no children instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process can end between the listing and this read; it then has no stat and is left out.
    const auto stat = read_stat(std::stoi(name));
    if (stat && stat->parent == pid) children.push_back(std::stoi(name));
  }
  // Sorted so that front() in program_pid means the lowest pid, not whatever the directory listed
  // first.
  std::sort(children.begin(), children.end());
  return children;
}

bool is_shell(int pid) {
  std::string name = proc_file(pid, "comm");
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name == "sh" || name == "dash" || name == "bash";
}

struct Process {
  int pid = 0;
  unsigned long long start_time = 0;
  // Gone, or a zombie: it does nothing any more.
  bool ended() const {
    const auto stat = read_stat(pid);
    // A different start time means the number now belongs to another process, so the one recorded
    // is gone.
    return !stat || stat->start_time != start_time || stat->state == 'Z' || stat->state == 'X';
  }
};

// `pid` and every process below it.
std::vector<Process> process_tree(int pid) {
  std::vector<Process> all;
  std::vector<int> pids = {pid};
  // The list grows while it is walked, level by level, hence the index: push_back may move the
  // elements and would invalidate an iterator.
  for (std::size_t k = 0; k < pids.size(); ++k) {
    if (const auto stat = read_stat(pids[k])) all.push_back(Process{pids[k], stat->start_time});
    for (const int child : child_pids(pids[k])) pids.push_back(child);
  }
  return all;
}

std::string unique_socket_name() {
  static std::atomic<int> counter{0};
  // The pid keeps test programs running side by side apart, the counter the sessions within one
  // program.
  return "lumo-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

std::string TermScreen::row_text(int row) const {
  std::string out;
  // Rows count from 1 here and from 0 in `cells`.
  for (const TermCell& cell : cells[row - 1]) out += cell.glyph;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string TermScreen::text() const {
  std::string out;
  for (int row = 1; row <= kRows; ++row) out += row_text(row) + "\n";
  return out;
}

bool TermScreen::contains(std::string_view needle) const {
  return text().find(needle) != std::string::npos;
}

// Turns captured lines into what a terminal must receive to show them: "a\nb\n" becomes "a\r\nb".
// The break goes between rows and not after the last, where it would scroll a full screen up by
// one. Lines beyond kRows are dropped, and a last line without a newline ends at the end of the
// capture.
std::string capture_as_terminal_bytes(std::string_view capture) {
  std::string lines;
  int row = 0;
  for (std::size_t start = 0; start < capture.size() && row < TermScreen::kRows; ++row) {
    const std::size_t end = std::min(capture.find('\n', start), capture.size());
    if (row > 0) lines += "\r\n";
    lines += capture.substr(start, end - start);
    start = end + 1;
  }
  return lines;
}

TermScreen parse_capture(std::string_view capture) {
  ModelTerminal terminal(TermScreen::kCols, TermScreen::kRows);
  // The capture holds escape sequences, so the model terminal works out which glyph and attributes
  // each cell ends up with.
  terminal.feed(capture_as_terminal_bytes(capture));
  TermScreen screen;
  for (int r = 0; r < TermScreen::kRows; ++r) {
    for (int c = 0; c < TermScreen::kCols; ++c) screen.cells[r][c] = terminal.cell(r, c);
  }
  return screen;
}

std::optional<std::string> TmuxSession::unavailable_reason() {
  int code = -1;
  // A missing tmux shows as exit code 127 from run_program, so it needs no separate check.
  run_program({"tmux", "-V"}, &code);
  if (code != 0) return std::string("tmux is not installed: end-to-end terminal runs need it");
  return std::nullopt;
}

TmuxSession::TmuxSession(const Options& options) : socket_(unique_socket_name()) {
  // The ";" is an argument of its own that tmux takes as a command separator. The option is thus
  // set in the same call and before the first pane exists, so that the pane's command line is run
  // by /bin/sh and not by the user's login shell.
  std::vector<std::string> args = {"set-option", "-g", "default-shell", "/bin/sh", ";",
                                   "new-session", "-d", "-x", std::to_string(options.cols),
                                   "-y", std::to_string(options.rows), "-c",
                                   options.working_dir.string()};
  // tmux sets TERM in the pane itself, so the variables are set by env(1)
  // in front of the command. The status file appears whole (renamed into
  // place). The pane then stays open, its terminal as the command left it,
  // until kill().
  const std::string status = (files_.path() / "status").string();
  // The pane speaks UTF-8 unless the test's variables say otherwise.
  std::string command = "env LANG=C.UTF-8";
  // env(1) applies assignments from left to right, so a LANG from the test replaces the one above.
  // It also lets the whole NAME=value be quoted, which the shell itself would not take as an
  // assignment.
  for (const std::string& variable : options.environment) command += " " + shell_quote(variable);
  // The command gets an sh of its own, so an `exit` in it ends only that one, and the pane's shell
  // goes on to write the status. The command is quoted as one word for that inner sh.
  command += " sh -c " + shell_quote(options.command) + "; echo $? > " + shell_quote(status + ".part") +
             " && mv " + shell_quote(status + ".part") + " " + shell_quote(status) + "; exec sleep 86400";
  args.push_back(command);
  int code = -1;
  tmux(args, &code);
  if (code != 0) throw std::runtime_error("tmux new-session failed for: " + options.command);
  alive_ = true;
}

TmuxSession::~TmuxSession() {
  try {
    kill();
  } catch (const std::exception& e) {  // a throwing destructor would end the whole test program
    std::cerr << "tmux session: " << e.what() << "\n";
  }
}

std::string TmuxSession::tmux(std::vector<std::string> args, int* exit_code) const {
  // -L selects this session's own server, and the empty configuration keeps the user's tmux
  // settings out of the tests.
  args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
  return run_program(args, exit_code);
}

void TmuxSession::send_keys(const std::vector<std::string>& names) {
  std::vector<std::string> args = {"send-keys", "-t", "0"};
  args.insert(args.end(), names.begin(), names.end());
  tmux(args);
}

void TmuxSession::send_bytes(std::string_view bytes) {
  std::vector<std::string> args = {"send-keys", "-t", "0", "-H"};
  static constexpr char kHex[] = "0123456789abcdef";
  // With -H each byte is given as two hex digits: 0x1b becomes "1b". The byte is unsigned so that
  // values from 0x80 up do not give a negative index.
  for (unsigned char byte : bytes) args.push_back({kHex[byte >> 4], kHex[byte & 15]});
  tmux(args);
}

// -e keeps colours and attributes as escape sequences and -N keeps trailing blanks, so coloured
// blanks at the end of a row survive. In the history variants, -S - starts at the oldest line
// kept.
std::string TmuxSession::capture_raw() { return tmux({"capture-pane", "-p", "-e", "-N", "-t", "0"}); }
std::string TmuxSession::capture_raw_history() {
  return tmux({"capture-pane", "-p", "-e", "-N", "-S", "-", "-t", "0"});
}
std::string TmuxSession::capture_text() { return tmux({"capture-pane", "-p", "-t", "0"}); }
std::string TmuxSession::capture_history() { return tmux({"capture-pane", "-p", "-S", "-", "-t", "0"}); }
TermScreen TmuxSession::screen() { return parse_capture(capture_raw()); }

bool TmuxSession::wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto give_up = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The condition comes before the deadline, so it is tried at least once even with a timeout of
    // zero.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool TmuxSession::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) {
  return wait_until([&] { return capture_text().find(text) != std::string::npos; }, timeout);
}

bool TmuxSession::wait_for_screen(const std::function<bool(const TermScreen&)>& check,
                                  std::chrono::milliseconds timeout) {
  return wait_until([&] { return check(screen()); }, timeout);
}

std::string TmuxSession::pane_format(std::string_view format) {
  std::string out = tmux({"display-message", "-p", "-t", "0", std::string(format)});
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::optional<int> TmuxSession::exit_status() const {
  std::ifstream in(files_.path() / "status");
  int status = -1;
  // The file is renamed into place when complete, so until the command has ended there is nothing
  // to read and the result is empty.
  if (in >> status) return status;
  return std::nullopt;
}

std::optional<int> TmuxSession::wait_for_exit(std::chrono::milliseconds timeout) {
  wait_until([&] { return exit_status().has_value(); }, timeout);
  // The file decides, not the result of the wait, so a status that arrives just after the last
  // poll still counts.
  return exit_status();
}

int TmuxSession::program_pid() {
  const std::string shell = pane_format("#{pane_pid}");
  if (shell.empty()) return -1;
  int pid = std::stoi(shell);
  // Goes down from the pane's shell through the inner sh to the first process that is not a shell;
  // -1 means a shell has no child at this moment. Call it while the command runs: afterwards the
  // pane's shell has turned into sleep, and that pid comes back.
  while (is_shell(pid)) {
    const std::vector<int> children = child_pids(pid);
    if (children.empty()) return -1;
    pid = children.front();
  }
  return pid;
}

void TmuxSession::resize(int cols, int rows) {
  tmux({"resize-window", "-t", "0", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

void TmuxSession::kill() {
  // Makes a second call harmless, as when the destructor follows an explicit kill().
  if (!alive_) return;
  const std::string shell = pane_format("#{pane_pid}");
  std::vector<Process> processes;
  // The tree is recorded while the server still runs: later tmux could not name the pane's pid,
  // and processes whose parent has died get a new one and could not be found from here.
  if (!shell.empty()) processes = process_tree(std::stoi(shell));
  tmux({"kill-server"});  // the pane's terminal hangs up: SIGHUP
  alive_ = false;
  // Programs get up to 20 seconds to finish on the hang-up by themselves before the loop below
  // forces them.
  const bool all_gone = wait_until(
      [&] {
        return std::all_of(processes.begin(), processes.end(), [](const Process& p) { return p.ended(); });
      },
      std::chrono::seconds(20));
  if (all_gone) return;
  for (const Process& process : processes) {
    // ended() is asked again here, so a number that has passed to a later process is left alone.
    // The :: is needed because the member kill() hides the system call.
    if (!process.ended()) ::kill(process.pid, SIGKILL);
  }
}

}  // namespace lumo::test
