#include "tests/harness/tmux.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "platform/terminal/colours.h"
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
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string output;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) output.append(buffer, got);
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (exit_code != nullptr) *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

int pc_colour_from_256(int index) {
  if (index < 8) return vga_from_sgr_order(index);
  if (index < 16) return vga_from_sgr_order(index - 8) + 8;
  return vga_from_xterm256(index).value_or(-2);
}

struct Pen {
  int fg = -1;
  int bg = -1;
  bool blink = false;
  bool bold = false;
};

void apply_sgr(std::string_view params, Pen& pen) {
  std::vector<int> n;
  int value = 0;
  bool any = false;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else {
      n.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  n.push_back(any ? value : 0);
  for (std::size_t k = 0; k < n.size(); ++k) {
    const int p = n[k];
    const bool extended = (p == 38 || p == 48) && k + 1 < n.size();
    if (extended && n[k + 1] == 5 && k + 2 < n.size()) {
      (p == 38 ? pen.fg : pen.bg) = pc_colour_from_256(n[k + 2]);
      k += 2;
    } else if (extended && n[k + 1] == 2 && k + 4 < n.size()) {
      const Rgb rgb{static_cast<std::uint8_t>(n[k + 2]), static_cast<std::uint8_t>(n[k + 3]),
                    static_cast<std::uint8_t>(n[k + 4])};
      (p == 38 ? pen.fg : pen.bg) = vga_from_rgb(rgb).value_or(-2);
      k += 4;
    } else if (p == 0) {
      pen = Pen{};
    } else if (p == 1) {
      pen.bold = true;
    } else if (p == 22) {
      pen.bold = false;
    } else if (p == 5) {
      pen.blink = true;
    } else if (p == 25) {
      pen.blink = false;
    } else if (p >= 30 && p <= 37) {
      pen.fg = vga_from_sgr_order(p - 30);
    } else if (p >= 90 && p <= 97) {
      pen.fg = vga_from_sgr_order(p - 90) + 8;
    } else if (p >= 40 && p <= 47) {
      pen.bg = vga_from_sgr_order(p - 40);
    } else if (p >= 100 && p <= 107) {
      pen.bg = vga_from_sgr_order(p - 100) + 8;
    } else if (p == 39) {
      pen.fg = -1;
    } else if (p == 49) {
      pen.bg = -1;
    }
  }
}

std::string unique_socket_name() {
  static std::atomic<int> counter{0};
  return "lumo-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

std::string TermScreen::row_text(int row) const {
  std::string out;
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

TermScreen parse_capture(std::string_view capture) {
  TermScreen screen;
  Pen pen;
  int row = 0;
  int col = 0;
  for (std::size_t i = 0; i < capture.size() && row < TermScreen::kRows;) {
    const auto byte = static_cast<unsigned char>(capture[i]);
    if (byte == '\n') {
      ++row;
      col = 0;
      ++i;
      continue;
    }
    if (byte == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < capture.size() && (capture[end] < 0x40 || capture[end] > 0x7E)) ++end;
      if (end < capture.size() && capture[end] == 'm') {
        apply_sgr(capture.substr(i + 2, end - i - 2), pen);
      }
      i = end + 1;
      continue;
    }
    std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    if (col < TermScreen::kCols) {
      TermCell& cell = screen.cells[row][col];
      cell.glyph = std::string(capture.substr(i, length));
      cell.fg = pen.fg;
      cell.bg = pen.bg;
      cell.blink = pen.blink;
      cell.bold = pen.bold;
    }
    ++col;
    i += length;
  }
  return screen;
}

std::optional<std::string> TmuxSession::unavailable_reason() {
  int code = -1;
  run_program({"tmux", "-V"}, &code);
  if (code != 0) return std::string("tmux is not installed: end-to-end terminal runs need it");
  return std::nullopt;
}

TmuxSession::TmuxSession(const Options& options) : socket_(unique_socket_name()) {
  std::vector<std::string> args = {"set-option", "-g", "remain-on-exit", "on", ";",
                                   "new-session", "-d", "-x", std::to_string(options.cols),
                                   "-y", std::to_string(options.rows), "-c",
                                   options.working_dir.string()};
  // tmux sets TERM in the pane itself, so the variables are set by env(1)
  // in front of the command.
  std::string command = "exec env";
  for (const std::string& variable : options.environment) command += " " + shell_quote(variable);
  command += " sh -c " + shell_quote(options.command);
  args.push_back(command);
  int code = -1;
  tmux(args, &code);
  if (code != 0) throw std::runtime_error("tmux new-session failed for: " + options.command);
  alive_ = true;
}

TmuxSession::~TmuxSession() { kill(); }

std::string TmuxSession::tmux(std::vector<std::string> args, int* exit_code) const {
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
  for (unsigned char byte : bytes) args.push_back({kHex[byte >> 4], kHex[byte & 15]});
  tmux(args);
}

std::string TmuxSession::capture_raw() { return tmux({"capture-pane", "-p", "-e", "-t", "0"}); }
std::string TmuxSession::capture_raw_history() {
  return tmux({"capture-pane", "-p", "-e", "-S", "-", "-t", "0"});
}
std::string TmuxSession::capture_text() { return tmux({"capture-pane", "-p", "-t", "0"}); }
std::string TmuxSession::capture_history() { return tmux({"capture-pane", "-p", "-S", "-", "-t", "0"}); }
TermScreen TmuxSession::screen() { return parse_capture(capture_raw()); }

bool TmuxSession::wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto give_up = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool TmuxSession::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) {
  return wait_until([&] { return capture_text().find(text) != std::string::npos; }, timeout);
}

std::string TmuxSession::pane_format(std::string_view format) {
  std::string out = tmux({"display-message", "-p", "-t", "0", std::string(format)});
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

bool TmuxSession::running() { return pane_format("#{pane_dead}") == "0"; }

std::optional<int> TmuxSession::exit_status() {
  if (running()) return std::nullopt;
  const std::string status = pane_format("#{pane_dead_status}");
  if (status.empty()) return std::nullopt;
  return std::stoi(status);
}

std::optional<int> TmuxSession::exit_signal() {
  if (running()) return std::nullopt;
  const std::string signal = pane_format("#{pane_dead_signal}");
  if (signal.empty()) return std::nullopt;
  return std::stoi(signal);
}

int TmuxSession::pane_pid() {
  const std::string pid = pane_format("#{pane_pid}");
  return pid.empty() ? -1 : std::stoi(pid);
}

void TmuxSession::resize(int cols, int rows) {
  tmux({"resize-window", "-t", "0", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

void TmuxSession::kill() {
  if (!alive_) return;
  tmux({"kill-server"});
  alive_ = false;
}

}  // namespace lumo::test
