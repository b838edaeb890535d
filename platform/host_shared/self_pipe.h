#pragma once
// The pipe a signal handler writes a byte to, so that a host asleep in
// ppoll(2) wakes (exit_guard::install takes its write end). Both ends are
// non-blocking and closed on exec.
namespace lumo {

class SelfPipe {
 public:
  SelfPipe();
  ~SelfPipe();
  SelfPipe(const SelfPipe&) = delete;
  SelfPipe& operator=(const SelfPipe&) = delete;

  int read_fd() const { return read_fd_; }    // -1 when no pipe could be made
  int write_fd() const { return write_fd_; }  // -1 likewise
  // Empties the pipe after a wake.
  void drain() const;

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

}  // namespace lumo
