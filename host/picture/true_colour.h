// The one place where a colour-table entry becomes the colour a screen or an image shows.
#pragma once

#include <cstdint>

#include "pc/display_view.h"

namespace host {

struct TrueColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const TrueColour&, const TrueColour&) = default;
};

// The DAC keeps 6 bits per intensity; full scale 63 must show as 255, so scale by 255/63 and
// round to nearest (63 -> 255, 31 -> 125, 16 -> 65).
inline TrueColour ToTrueColour(pc::DacColour colour) {
  constexpr unsigned kSixBitMaximum = 63;
  constexpr unsigned kEightBitMaximum = 255;
  const auto scale = [](std::uint8_t intensity) {
    return static_cast<std::uint8_t>((intensity * kEightBitMaximum + kSixBitMaximum / 2) /
                                     kSixBitMaximum);
  };
  return {scale(colour.red), scale(colour.green), scale(colour.blue)};
}

}  // namespace host
