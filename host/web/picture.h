// What the page's canvas shows: the display in true colour, four bytes a pixel (red, green,
// blue, opaque), 320 x 200 row by row. The canvas stretches it to 4:3 with sharp pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "host/picture/display_snapshot.h"
#include "pc/display_view.h"

namespace web {

inline constexpr std::size_t kPictureBytes = std::size_t{pc::kDisplayBytes} * 4;

// Only the graphics mode is shown; before it and after it the screen is black, as in the
// window.
void Paint(const pc::DisplayView& display, std::span<std::uint8_t, kPictureBytes> picture);
// A picture kept from the graphics mode.
void Paint(const host::DisplaySnapshot& snapshot, std::span<std::uint8_t, kPictureBytes> picture);

}  // namespace web
