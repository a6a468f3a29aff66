// A copy of what the display shows at one moment: the 64,000 pixel bytes and the colour table.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/machine.h"

namespace host {

struct DisplaySnapshot {
  std::array<std::uint8_t, runtime::kDisplayBytes> pixels{};
  std::array<runtime::DacColour, runtime::Machine::kDacEntries> colours{};
};

DisplaySnapshot TakeDisplaySnapshot(runtime::Machine& machine);

}  // namespace host
