#pragma once
// A host with no terminal and no keys for the benchmarks: a frame or a wait
// sleeps until its deadline (a wait with none, 10 ms), on the real clocks.
#include "bench/clocks.h"
#include "platform/host.h"

namespace bench {

class SleepingHost : public lumo::Host {
 public:
  void attach(lumo::Display&, lumo::Keyboard&) override {}
  void present() override {}
  void frame(std::int64_t due_us) override { sleep_until_us(due_us); }
  void wait(std::int64_t deadline_us, lumo::WaitReason) override {
    if (deadline_us == kForever) deadline_us = monotonic_us() + 10000;
    sleep_until_us(deadline_us);
  }
  std::int64_t now_us() override { return monotonic_us(); }
  double clock_seconds() override { return lumo::local_dos_clock_seconds(); }
  void beep() override {}
};

}  // namespace bench
