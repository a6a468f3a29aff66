// What the page's canvas shows: the display in true colour, four bytes a pixel (red, green,
// blue, opaque), 320 x 200 row by row. The canvas stretches it to 4:3 with sharp pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "host/picture/display_snapshot.h"
#include "pc/display_view.h"

namespace host {

inline constexpr std::size_t kCanvasBytes = std::size_t{pc::kDisplayBytes} * 4;

// Only the graphics mode is shown; before it and after it the screen is black, as in the
// window.
void PaintCanvas(const pc::DisplayView& display, std::span<std::uint8_t, kCanvasBytes> picture);
// A picture kept from the graphics mode.
void PaintCanvas(const DisplaySnapshot& snapshot, std::span<std::uint8_t, kCanvasBytes> picture);

}  // namespace host
