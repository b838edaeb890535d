#pragma once
// The data directory .\data that magview and textedition unpack the issue
// into and remove at their end: what one run claimed. Neither program may
// remove or change files it did not put there, so a run claims only a
// directory that is fresh and empty, marks it, and removes nothing else.
// The run (its Runtime) owns this object; the signal path reaches the one
// that claimed last through remove_claimed_data_directory().
#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace lumo {

class DataDirectory {
 public:
  DataDirectory() = default;
  // Forgets the claim (the directory is not removed: the run's end does
  // that); the signal path no longer reaches it.
  ~DataDirectory();
  DataDirectory(const DataDirectory&) = delete;
  DataDirectory& operator=(const DataDirectory&) = delete;

  enum class Claim {
    claimed,
    none,      // there is no directory named data (md could not make it)
    taken,     // there is one, but not empty or already marked: another run's
    unmarked,  // the marker could not be written (the directory is removed again)
  };

  // Right after "md .\data": claims the directory as this run's when it is
  // a fresh, empty one, keeping descriptors of it and of `start` for the
  // removal, and writes the marker (see run_marker.h), created exclusively,
  // so of two runs that both found the directory empty one alone claims it.
  Claim claim(const std::filesystem::path& start);

  // True when `dir` is the directory this run claimed.
  bool owns(const std::filesystem::path& dir) const;

  // From the clean-up's copy of dk.exe on: the copy in the starting
  // directory, under this name, is this run's until remove() (which
  // removes it if the del has not).
  void expect_dk_copy(const std::string& name);

  // Removes the directory this run claimed, with everything in it, the
  // marker last, and the clean-up's copy of dk.exe should the run have been
  // cut off before its del. Async-signal-safe (descriptors and names
  // prepared by the claim, no allocation). True when no directory of this
  // run remains.
  bool remove();
  // Why the last remove() failed (an errno value), 0 when it did not.
  int remove_error() const { return remove_error_; }
  // The directory claimed, or last claimed: start / its name.
  std::filesystem::path path() const;

  // The starting directory of the unpack, and why it left no issue files.
  const std::filesystem::path& start() const { return start_; }
  void set_start(const std::filesystem::path& start) { start_ = start; }
  const std::string& problem() const { return problem_; }
  void set_problem(std::string problem) { problem_ = std::move(problem); }

 private:
  // Plain data, prepared for the signal path.
  int start_fd_ = -1;
  char name_[256] = {};  // the data directory's name in the starting directory
  dev_t device_ = 0;
  ino_t inode_ = 0;
  volatile sig_atomic_t claimed_ = 0;
  char dk_copy_[256] = {};
  volatile sig_atomic_t dk_copy_expected_ = 0;
  int remove_error_ = 0;

  std::filesystem::path start_;
  std::string problem_;
};

// The signal path's removal: remove() of the DataDirectory that claimed
// last and still exists; true when there is none. Async-signal-safe.
bool remove_claimed_data_directory();

}  // namespace lumo
