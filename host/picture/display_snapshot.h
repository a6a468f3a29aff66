// A copy of what the display shows at one moment: the 64,000 pixel bytes and the colour table.
#pragma once

#include <array>
#include <cstdint>

#include "pc/display_view.h"

namespace host {

struct DisplaySnapshot {
  std::array<std::uint8_t, pc::kDisplayBytes> pixels{};
  std::array<pc::DacColour, pc::kDacEntries> colours{};
  friend bool operator==(const DisplaySnapshot&, const DisplaySnapshot&) = default;
};

DisplaySnapshot TakeDisplaySnapshot(const pc::DisplayView& display);

}  // namespace host
