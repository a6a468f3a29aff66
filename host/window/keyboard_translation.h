// SDL's keys as the PC keyboard sends them. SDL scancodes name key positions, like the PC's
// scan codes, so no keyboard layout is involved.
#pragma once

#include <SDL_scancode.h>

#include <optional>

#include "host/run/pc_keys.h"

namespace host {

// No value for keys the PC keyboard does not have (or that need more than one code).
std::optional<PcKey> PcKeyFor(SDL_Scancode scancode);

}  // namespace host
