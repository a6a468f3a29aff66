// The browser's keys as the PC keyboard sends them. A key event's `code` names the key's
// position, like the PC's scan codes, so no keyboard layout is involved.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "host/run/pc_keyboard.h"

namespace host {

struct BrowserKey {
  std::string_view code;  // KeyboardEvent.code
  PcKey key;
};

// Every key the PC keyboard has, under each name browsers give it.
std::span<const BrowserKey> BrowserKeys();

// No value for keys the PC keyboard does not have.
std::optional<PcKey> PcKeyForCode(std::string_view code);

}  // namespace host
