/*
 * Turns pixels that are colour-table indices into the bytes of the canvas. Both overloads of Paint
 * hand PaintFrom one function for pixels and one for colours, so the live display and a kept
 * snapshot go through the same loop.
 */
#include "host/web/picture.h"

#include <array>

#include "host/picture/true_colour.h"

namespace web {
namespace {

// `pixelAt(i)` is the colour-table index of pixel i; `colourAt(i)` the table's entry i.
template <typename PixelAt, typename ColourAt>
void PaintFrom(PixelAt pixelAt, ColourAt colourAt, std::span<std::uint8_t, kPictureBytes> picture) {
  constexpr std::uint8_t kOpaque = 0xFF;
  // Each table entry is converted once, so that the pixel loop only has to look colours up.
  std::array<host::TrueColour, pc::kDacEntries> colours{};
  for (std::uint32_t index = 0; index < colours.size(); ++index) {
    colours[index] = host::ToTrueColour(colourAt(index));
  }
  for (std::size_t pixel = 0; pixel < pc::kDisplayBytes; ++pixel) {
    const host::TrueColour shown = colours[pixelAt(pixel)];
    // Pixel 321, the second of the second row, starts at byte 1284.
    std::uint8_t* out = &picture[pixel * 4];
    out[0] = shown.red;
    out[1] = shown.green;
    out[2] = shown.blue;
    out[3] = kOpaque;
  }
}

}  // namespace

void Paint(const pc::DisplayView& display, std::span<std::uint8_t, kPictureBytes> picture) {
  if (display.VideoMode() != pc::kGraphicsMode) {
    // Every byte is still written here, so no earlier picture stays in the buffer.
    PaintFrom([](std::size_t) { return std::uint8_t{0}; },
              [](std::uint32_t) { return pc::DacColour{}; }, picture);
    return;
  }
  PaintFrom([&display](std::size_t pixel) { return display.Pixel(pixel); },
            [&display](std::uint32_t index) { return display.Colour(index); }, picture);
}

void Paint(const host::DisplaySnapshot& snapshot, std::span<std::uint8_t, kPictureBytes> picture) {
  PaintFrom([&snapshot](std::size_t pixel) { return snapshot.pixels[pixel]; },
            [&snapshot](std::uint32_t index) { return snapshot.colours[index]; }, picture);
}

}  // namespace web
