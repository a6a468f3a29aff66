// The colour table that the 256-colour mode set loads: the sixteen text colours, a grey scale,
// nine hue wheels and eight blacks.
#pragma once

#include <array>

#include "runtime/machine.h"

namespace runtime {

std::array<DacColour, Machine::kDacEntries> DefaultPalette();

}  // namespace runtime
