// The screenshot to share: the screen in true colour, enlarged to its 4:3 shape (1280 x 960 by
// default), because most image viewers ignore the pixel aspect of the exact indexed PNG and
// show it flattened. Enlarged as the window's sharp scaling does: columns by a whole factor,
// rows by a whole factor and one linear step, so every row keeps its colour and only the one
// row on each boundary is blended.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "host/common/failure.h"
#include "host/picture/display_snapshot.h"
#include "host/picture/scaling.h"

namespace host {

inline constexpr PixelSize kSharedPictureSize{1280, 960};

struct RgbImage {
  PixelSize size;
  std::vector<std::uint8_t> bytes;  // red, green, blue; row after row from the top
};

RgbImage UpscaledPicture(const DisplaySnapshot& snapshot, PixelSize size);

// Writes an 8-bit RGB PNG through a temporary file of its own in the same folder, renamed
// into place, so a reader never sees half a file; as the indexed screenshot, it follows a
// symbolic link and refuses what is not a regular file.
Result<void> WriteRgbPng(const std::filesystem::path& path, const RgbImage& image);

}  // namespace host
