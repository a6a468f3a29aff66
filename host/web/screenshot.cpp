/*
 * Lays out one screen as bytes: the picture's colour indexes first, then the palette as red, green
 * and blue, then the same picture enlarged in true colour, row by row.
 */
#include "host/web/private/screenshot.h"

#include <array>

#include "host/picture/sharp_picture.h"
#include "host/picture/true_colour.h"

namespace host {

std::vector<std::uint8_t> ScreenshotBytes(const DisplaySnapshot& snapshot) {
  std::vector<std::uint8_t> bytes(snapshot.pixels.begin(), snapshot.pixels.end());
  // Room for the palette and the enlarged picture as well, so the many three-byte inserts below
  // need not reallocate.
  bytes.reserve(pc::kDisplayBytes + kPaletteBytes + kEnlargedBytes);
  std::array<TrueColour, pc::kDacEntries> colours{};
  for (std::size_t index = 0; index < colours.size(); ++index) {
    colours[index] = ToTrueColour(snapshot.colours[index]);
    bytes.insert(bytes.end(), {colours[index].red, colours[index].green, colours[index].blue});
  }
  SharpPicture(kSharedPictureSize)
      .Draw(snapshot.pixels.data(), colours, [&](int /*y*/, const TrueColour* row) {
        for (int x = 0; x < kSharedPictureSize.width; ++x) {
          bytes.insert(bytes.end(), {row[x].red, row[x].green, row[x].blue});
        }
      });
  return bytes;
}

}  // namespace host
