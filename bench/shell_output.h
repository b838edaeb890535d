#pragma once
// What a shell command writes to standard output, for the benchmarks that
// drive tmux (empty when it cannot be started).
#include <cstdio>
#include <string>

namespace lumo::bench {

inline std::string shell_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    ::pclose(pipe);
  }
  return out;
}

}  // namespace lumo::bench
