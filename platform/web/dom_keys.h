#pragma once
// The page's key events (the DOM's KeyboardEvent: key, code and the
// modifiers) as the host's keys (platform/pc_keys.h). Pure, so that the
// native tests run it too.
#include <optional>
#include <string_view>

#include "platform/pc_keys.h"

namespace lumo {

std::optional<HostKey> host_key_from_dom(std::string_view key, std::string_view code, bool shift, bool ctrl, bool alt);

}  // namespace lumo
