#pragma once
// What an operation failed with, for tests of the failure messages.
#include <functional>
#include <optional>
#include <string>

#include "services/failure.h"

namespace lumo::test {

// The failure message (UTF-8) an action threw, or nullopt when it threw none.
inline std::optional<std::string> failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.message();
  }
  return std::nullopt;
}

}  // namespace lumo::test
