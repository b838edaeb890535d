/*
 * Picks a host kind from the options and surroundings, then makes that host or gives the reason it
 * cannot; for the terminal and the window a usability check runs first, and its reason comes back
 * with a null host.
 */
#include "platform/host_shared/host_choice.h"

#include "platform/headless_host.h"
#include "platform/terminal/line_host.h"
#include "platform/terminal/terminal_host.h"
#include "platform/window_library.h"

namespace lumo {

HostKind screen_host(const ScreenOptions& options) {
  return options.window || window_preferred() ? HostKind::window : HostKind::terminal;
}

MadeHost make_host(HostKind kind, const ScreenOptions& options) {
  switch (kind) {
    case HostKind::terminal: {
      if (auto reason = TerminalHost::unusable_reason()) return MadeHost{nullptr, std::move(*reason)};
      auto host = std::make_unique<TerminalHost>();
      host->set_pixel_choice(options.pixels);
      return MadeHost{std::move(host), {}};
    }
    case HostKind::window:
      if (auto reason = window_unusable_reason()) return MadeHost{nullptr, std::move(*reason)};
      return make_window_host(options.aspect);
    case HostKind::lines: return MadeHost{std::make_unique<LineHost>(), {}};
    case HostKind::headless: return MadeHost{std::make_unique<HeadlessHost>(), {}};
  }
  // Each case above returns, so only a value outside the enumerators, such as one cast from an
  // integer, gets here.
  return MadeHost{nullptr, "no such host"};
}

}  // namespace lumo
