#include "host/web/picture.h"

#include <array>

#include "host/picture/true_colour.h"

namespace web {

void Paint(const pc::DisplayView& display, std::span<std::uint8_t, kPictureBytes> picture) {
  constexpr std::uint8_t kOpaque = 0xFF;
  std::array<host::TrueColour, pc::kDacEntries> colours{};
  for (std::uint32_t index = 0; index < colours.size(); ++index) {
    colours[index] = host::ToTrueColour(display.Colour(index));
  }
  const bool graphics = display.VideoMode() == pc::kGraphicsMode;
  for (std::size_t pixel = 0; pixel < pc::kDisplayBytes; ++pixel) {
    const host::TrueColour shown = graphics ? colours[display.Pixel(pixel)] : host::TrueColour{};
    std::uint8_t* out = &picture[pixel * 4];
    out[0] = shown.red;
    out[1] = shown.green;
    out[2] = shown.blue;
    out[3] = kOpaque;
  }
}

}  // namespace web
