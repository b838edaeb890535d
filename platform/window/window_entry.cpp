// The window library's one C function (platform/window_library.h): what the
// programs that open it find by name.
#include <memory>

#include "platform/window/window_host.h"
#include "platform/window_library.h"

namespace {

std::unique_ptr<lumo::Host> make(lumo::PixelAspect aspect, bool server_blink) {
  return std::make_unique<lumo::WindowHost>(aspect, server_blink);
}

constexpr lumo::WindowLibrary kLibrary{lumo::kWindowLibraryVersion, &lumo::WindowHost::unusable_reason, &make};

}  // namespace

extern "C" __attribute__((visibility("default"))) const lumo::WindowLibrary* lumo_window_library() { return &kLibrary; }
