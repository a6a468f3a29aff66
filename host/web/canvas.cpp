/*
 * Paints a picture of colour-table indices as RGBA bytes. Both PaintCanvas overloads hand
 * PaintFrom two small functions, one for pixels and one for colours, so a live display and a kept
 * snapshot go through the same loop.
 */
#include "host/web/private/canvas.h"

#include <array>

#include "host/picture/true_colour.h"

namespace host {
namespace {

// `pixelAt(i)` is the colour-table index of pixel i; `colourAt(i)` the table's entry i.
template <typename PixelAt, typename ColourAt>
void PaintFrom(PixelAt pixelAt, ColourAt colourAt, std::span<std::uint8_t, kCanvasBytes> picture) {
  constexpr std::uint8_t kOpaque = 0xFF;
  std::array<TrueColour, pc::kDacEntries> colours{};
  for (std::uint32_t index = 0; index < colours.size(); ++index) {
    // The table is converted once per picture, so the loop over 64,000 pixels only looks colours
    // up.
    colours[index] = ToTrueColour(colourAt(index));
  }
  for (std::size_t pixel = 0; pixel < pc::kDisplayBytes; ++pixel) {
    const TrueColour shown = colours[pixelAt(pixel)];
    // Four bytes a pixel: pixel 321, the second of the second row, starts at byte 1284.
    std::uint8_t* out = &picture[pixel * 4];
    out[0] = shown.red;
    out[1] = shown.green;
    out[2] = shown.blue;
    out[3] = kOpaque;
  }
}

}  // namespace

void PaintCanvas(const pc::DisplayView& display, std::span<std::uint8_t, kCanvasBytes> picture) {
  if (display.VideoMode() != pc::kGraphicsMode) {
    // Outside the graphics mode display memory is not read as pixels: each one takes index 0 of an
    // all-black table, which still overwrites the whole picture.
    PaintFrom([](std::size_t) { return std::uint8_t{0}; },
              [](std::uint32_t) { return pc::DacColour{}; }, picture);
    return;
  }
  PaintFrom([&display](std::size_t pixel) { return display.Pixel(pixel); },
            [&display](std::uint32_t index) { return display.Colour(index); }, picture);
}

void PaintCanvas(const DisplaySnapshot& snapshot, std::span<std::uint8_t, kCanvasBytes> picture) {
  PaintFrom([&snapshot](std::size_t pixel) { return snapshot.pixels[pixel]; },
            [&snapshot](std::uint32_t index) { return snapshot.colours[index]; }, picture);
}

}  // namespace host
