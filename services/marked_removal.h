#pragma once
// The removal of a marked directory with everything in it, with system
// calls alone (no allocation, no locks), so a signal handler may run it.
// Links are removed as links, never followed.
#include <fcntl.h>

#include <string_view>

namespace lumo {

// The marker file a run writes into the data directory it created.
inline constexpr std::string_view kRunMarkerName = ".lumo-run";

inline constexpr int kOpenDirectory = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Empties the directory open as dir_fd, the marker last, then removes it as
// `name` in parent_fd: a removal cut short leaves a directory still known as
// a leftover of ours. True when it is gone.
bool remove_marked_directory(int parent_fd, const char* name, int dir_fd);

}  // namespace lumo
