#pragma once
// The marker a run writes into the data directory it claimed: which process
// made it (so that a later start can tell whether that run still goes) and
// the files the unpack puts there (so that a later start can tell a
// leftover of ours from a directory holding anything else).
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace lumo {

// What tells one process from every other, now and across reboots: its id,
// its start time (clock ticks after boot, from /proc/PID/stat) and the id of
// the boot. A process id alone is reused: after a reboot, or inside another
// PID namespace, where the killed run was process 1.
struct ProcessIdentity {
  long pid = 0;
  std::optional<unsigned long long> start_ticks;
  std::string boot_id;  // empty when unknown
};

// The identity of process `pid` as /proc shows it now (nothing when there
// is no such process), and of this one.
std::optional<ProcessIdentity> identity_of(long pid);
ProcessIdentity this_process();

// True when the process is running: a process with that id is there and no
// zombie, and its start time and the boot are the recorded ones (those that
// were recorded).
bool still_running(const ProcessIdentity& process);

// Relative path as written -> size in bytes.
using Manifest = std::map<std::string, std::uintmax_t>;

struct Marker {
  ProcessIdentity owner;
  Manifest files;
};

// The marker of this process for a run in `start`: the archive's files and
// the archive's own copy, data.exe, each with its size.
std::string marker_text(const std::filesystem::path& start);

// The marker in `dir`, or nothing when there is none of ours.
std::optional<Marker> read_marker(const std::filesystem::path& dir);

}  // namespace lumo
