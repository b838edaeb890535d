#pragma once
// A WindowHost in this process, its window on a virtual X server of its
// own, and a Machine on it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "platform/machine.h"
#include "platform/window/window_host.h"
#include "tests/harness/session.h"
#include "tests/harness/shell.h"
#include "tests/harness/virtual_display.h"

namespace lumo::test {

class WindowOnVirtualDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (run_shell("command -v Xvfb").exit_code != 0) GTEST_SKIP() << "no Xvfb (scripts/install-deps.sh installs it)";
    ASSERT_FALSE(x_.name().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", x_.name().c_str(), 1);
    const auto refused = host_.enter("window test");
    ASSERT_FALSE(refused.has_value()) << *refused;
    machine_ = std::make_unique<Machine>(host_, dir_.path());
  }
  void TearDown() override {
    machine_.reset();
    host_.leave();
  }

  VirtualDisplay x_;
  TempDir dir_;
  WindowHost host_;
  std::unique_ptr<Machine> machine_;
};

}  // namespace lumo::test
