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

// What W, A, S and D send, as the window's --wasd has it: the Up, Left, Down and Right arrows'
// codes (the default), or their own.
enum class WasdKeys { Arrows, Letters };

// No value for keys the PC keyboard does not have.
std::optional<PcKey> PcKeyForCode(std::string_view code, WasdKeys wasd = WasdKeys::Letters);

}  // namespace host
