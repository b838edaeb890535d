/*
 * Finds the window library on first need, opens it and passes requests on to the function table it
 * hands out. The reason query and the making of a host share one stored load result, so a failure
 * keeps its message and is not tried again. Whether a window is preferred is decided without that
 * load.
 */
#include "platform/window_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef LUMO_WINDOW_LIBRARY_FROM_BIN
#define LUMO_WINDOW_LIBRARY_FROM_BIN "../lib/lumo-magazine"  // set by the build
#endif
#ifndef LUMO_HAVE_WINDOW
#define LUMO_HAVE_WINDOW 1  // 0 in a build without the window host (-DLUMO_WINDOW=OFF)
#endif

namespace lumo {
namespace {

namespace fs = std::filesystem;

struct Loaded {
  // Null exactly when problem holds the message, so callers test this pointer.
  const WindowLibrary* library = nullptr;
  std::string problem;
};

Loaded refused(const std::string& why) { return Loaded{nullptr, "cannot open a window: " + why}; }

Loaded load() {
  if (!LUMO_HAVE_WINDOW) return refused("this build of the magazine has no window (it was built without one)");
  std::error_code ec;
  // The link names the real executable, so a start through a symlink still searches beside the
  // program itself.
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return refused("cannot tell where this program is (/proc/self/exe): " + ec.message());
  const fs::path dir = program.parent_path();
  // With the program in /opt/bin and the default path, the places are /opt/bin and then
  // /opt/lib/lumo-magazine.
  const fs::path candidates[] = {dir / kWindowLibraryFile,
                                 (dir / LUMO_WINDOW_LIBRARY_FROM_BIN / kWindowLibraryFile).lexically_normal()};
  for (const fs::path& file : candidates) {
    // Only a file not found leads on to the next place; one that is there but fails ends the
    // search with its own message.
    if (!fs::exists(file, ec)) continue;
    // RTLD_NOW makes an unresolved function fail here, with a message, and not at its first call.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* error = ::dlerror();
      return refused("the window library cannot be loaded: " + std::string(error != nullptr ? error : file.string()));
    }
    using Entry = const WindowLibrary* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, kWindowLibraryEntry));
    const WindowLibrary* library = entry != nullptr ? entry() : nullptr;
    // The version is compared before the table's function pointers are used, as another version
    // may lay them out differently.
    if (library == nullptr || library->version != kWindowLibraryVersion)
      return refused(file.string() + " is not this build's window library");
    return Loaded{library, {}};
  }
  return refused(std::string("the window library ") + kWindowLibraryFile + " is in neither " +
                 candidates[0].parent_path().string() + " nor " + candidates[1].parent_path().string());
}

// Loaded once, and never closed: the window's code stays while the process lives.
const Loaded& loaded() {
  static const Loaded once = load();
  return once;
}

// A variable set to an empty value counts as not set.
bool set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool window_preferred() {
  return LUMO_HAVE_WINDOW && ::isatty(STDIN_FILENO) == 0 && (set("DISPLAY") || set("WAYLAND_DISPLAY"));
}

std::optional<std::string> window_unusable_reason() {
  const Loaded& library = loaded();
  if (library.library == nullptr) return library.problem;
  return library.library->unusable_reason();
}

MadeHost make_window_host(PixelAspect aspect, bool server_blink) {
  const Loaded& library = loaded();
  if (library.library == nullptr) return MadeHost{nullptr, library.problem};
  return MadeHost{library.library->make(aspect, server_blink), {}};
}

}  // namespace lumo
