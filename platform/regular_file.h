#pragma once
// The files the machine reads: regular files of bounded size only, opened
// without blocking, so a FIFO, a device (a link to /dev/zero) or a
// directory in place of a data file fails as a missing file does instead of
// blocking for ever or filling the memory.
#include <cstdint>
#include <filesystem>

namespace lumo {

// The largest file read for each use, far above anything an issue holds.
inline constexpr std::uintmax_t kMaxCopyBytes = std::uintmax_t{512} << 20;  // copy, data.dat
inline constexpr std::uintmax_t kMaxTypeBytes = std::uintmax_t{16} << 20;   // type
inline constexpr std::uintmax_t kMaxListBytes = std::uintmax_t{16} << 20;   // open_input, the run marker

enum class FileRefusal { none, missing, not_regular, too_large };

// A descriptor open for reading (blocking again once it is known to be a
// regular file) when `path` is a regular file of at most max_bytes; else -1
// and, when asked, why.
int open_regular_file(const std::filesystem::path& path, std::uintmax_t max_bytes,
                      FileRefusal* why = nullptr);

bool regular_file_within(const std::filesystem::path& path, std::uintmax_t max_bytes);

}  // namespace lumo
