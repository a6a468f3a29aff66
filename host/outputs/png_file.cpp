/*
 * Writes a display snapshot as a palette PNG. The colour table is first widened to true colour,
 * then ReplaceFile supplies the open file and WritePng fills it, calling back `describe` for the
 * header chunks before it takes the pixel rows.
 */
#include "host/outputs/png_file.h"

#include <array>
#include <cstdio>

#include "host/outputs/private/png_stream.h"
#include "host/outputs/replaced_file.h"
#include "host/picture/true_colour.h"

namespace host {
namespace {

// The 320 x 200 screen fills a 4:3 picture, so one pixel is 5 units wide and 6 units tall.
// pHYs counts pixels per unit: 6 across and 5 down give 320/6 : 200/5 = 4 : 3.
constexpr png_uint_32 kPixelsPerUnitAcross = 6;
constexpr png_uint_32 kPixelsPerUnitDown = 5;
constexpr int kBitsPerIndex = 8;

struct PngPalette {
  std::array<png_color, pc::kDacEntries> entries{};
};

PngPalette ToPngPalette(const DisplaySnapshot& snapshot) {
  PngPalette palette;
  // Entry n keeps index n, because the pixel bytes go out unchanged and select their colour by it.
  for (std::size_t index = 0; index < palette.entries.size(); ++index) {
    const TrueColour colour = ToTrueColour(snapshot.colours[index]);
    palette.entries[index] = png_color{colour.red, colour.green, colour.blue};
  }
  return palette;
}

}  // namespace

Result<void> WriteIndexedPng(const std::filesystem::path& path, const DisplaySnapshot& snapshot) {
  const PngPalette palette = ToPngPalette(snapshot);
  const auto describe = [&palette](png_structp png, png_infop info) {
    png_set_IHDR(png, info, pc::kScreenWidth, pc::kScreenHeight, kBitsPerIndex,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.entries.data(), static_cast<int>(palette.entries.size()));
    png_set_pHYs(png, info, kPixelsPerUnitAcross, kPixelsPerUnitDown, PNG_RESOLUTION_UNKNOWN);
  };
  return ReplaceFile(path, [&](std::FILE* file) {
    // At one byte per pixel the row stride equals the screen width. False makes ReplaceFile return
    // a failure and remove its temporary file, leaving the target as it was.
    return WritePng(file, snapshot.pixels.data(), pc::kScreenWidth, pc::kScreenHeight, describe);
  });
}

}  // namespace host
