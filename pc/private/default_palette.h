// The colour table that the 256-colour mode set loads: the sixteen text colours, a grey scale,
// nine hue wheels and eight blacks.
#pragma once

#include <array>

#include "pc/machine.h"

namespace pc {

std::array<DacColour, pc::kDacEntries> DefaultPalette();

}  // namespace pc
