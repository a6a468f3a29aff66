// The page's screenshot, the two pictures the window's F12 saves: the exact one (the colour
// indices and the colour table, for an indexed PNG) and the true-colour copy enlarged to 4:3
// (host::kSharedPictureSize) as the window's sharp scaling enlarges it. The page writes the PNG
// files itself, for the WebAssembly build has no libpng.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/outputs/upscaled_png.h"
#include "host/picture/display_snapshot.h"

namespace host {

inline constexpr std::size_t kPaletteBytes = std::size_t{pc::kDacEntries} * 3;
inline constexpr std::size_t kEnlargedBytes = static_cast<std::size_t>(kSharedPictureSize.width) *
                                              static_cast<std::size_t>(kSharedPictureSize.height) *
                                              3;

// One after another: the pc::kDisplayBytes colour indices, row by row; the colour table in
// true colour (red, green, blue, kPaletteBytes); the enlarged picture's red, green and blue,
// row by row (kEnlargedBytes).
std::vector<std::uint8_t> ScreenshotBytes(const DisplaySnapshot& snapshot);

}  // namespace host
