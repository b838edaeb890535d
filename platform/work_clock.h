#pragma once
// The time the emulated PC spends on work: console output typed through the
// BIOS or the ANSI driver, the disk reads and writes of the outside programs
// and of COPY and TYPE, a program start. Work runs on the host's clock; each
// time it passes one of the VGA's 70 frames a second the host presents the
// display (Host::frame) and keeps the pace. The rates are those of a 486 of
// the magazine's day with a hard disk (docs/pace.md).
//
// Pauses and key waits are no work: they wait on the host's clock as before,
// after the work done so far has taken its time (settle()).
#include <cstddef>
#include <cstdint>

namespace lumo {

class Host;

namespace work_cost {
inline constexpr std::int64_t kConsoleByteNs = 30'000;     // a byte through the ANSI driver or teletype
inline constexpr std::int64_t kDiskByteNs = 1'000;         // a byte read or written on the hard disk
inline constexpr std::int64_t kInflateByteNs = 3'000;      // a byte the archive unpacks to
inline constexpr std::int64_t kFileCreationNs = 8'000'000; // a new directory entry written
inline constexpr std::int64_t kProgramStartNs = 25'000'000; // a program (or the interpreter) loaded
}  // namespace work_cost

// Scripts ask for instant work, as --fast does, with LUMO_FAST set to
// anything but "" or "0".
inline constexpr char kFastVariable[] = "LUMO_FAST";
bool fast_by_environment();

class WorkClock {
 public:
  // The VGA's frame in text mode: 70 a second.
  static constexpr std::int64_t kFrameNs = 1'000'000'000 / 70;

  explicit WorkClock(Host& host) : host_(host) {}
  WorkClock(const WorkClock&) = delete;
  WorkClock& operator=(const WorkClock&) = delete;

  // Instant work takes no time and presents nothing (--fast). Pauses keep theirs.
  void set_instant(bool instant) { instant_ = instant; }
  bool instant() const { return instant_; }

  // The PC spends ns on work. Whenever that carries the work past a frame,
  // the host's clock reaches that frame and the host presents the display.
  void spend(std::int64_t ns);
  void spend_bytes(std::size_t count, std::int64_t ns_each) {
    spend(static_cast<std::int64_t>(count) * ns_each);
  }

  // How many pieces of work of ns_each fit before the next frame (at least
  // 1): a writer splits its work there, so the frame shows what was written
  // by then. Without limit when instant.
  std::size_t fit_before_frame(std::int64_t ns_each);

  // Before the program waits (a pause, a key poll): the work done so far
  // takes its time, so no pause begins while work is still being done.
  void settle();

  // Host time in ns when the work done so far ends (0 before any work).
  std::int64_t work_end_ns() const { return work_end_ns_; }

 private:
  // Work goes on from the host's present time when it has fallen behind.
  void catch_up();

  Host& host_;
  bool instant_ = false;
  std::int64_t work_end_ns_ = 0;
  std::int64_t next_frame_ns_ = kFrameNs;
};

}  // namespace lumo
