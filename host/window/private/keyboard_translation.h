// SDL's keys as the PC keyboard sends them. SDL scancodes name key positions, like the PC's
// scan codes, so no keyboard layout is involved.
#pragma once

#include <SDL_scancode.h>

#include <optional>

#include "host/run/pc_keyboard.h"

namespace host {

// Whether W, A, S and D send the arrows' codes, as a keyboard mapper would, or their own.
enum class Wasd { Arrows, Letters };

// No value for keys the PC keyboard does not have (or that need more than one code).
std::optional<PcKey> PcKeyFor(SDL_Scancode scancode, Wasd wasd = Wasd::Letters);

}  // namespace host
