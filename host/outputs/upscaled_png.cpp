/*
 * Turns a palette-indexed screen into packed RGB bytes at a requested size, and writes such bytes
 * out as a PNG; the two steps share nothing but the RgbImage passed between them.
 */
#include "host/outputs/upscaled_png.h"

#include <array>
#include <cstdio>

#include "host/outputs/private/png_stream.h"
#include "host/outputs/replaced_file.h"
#include "host/picture/sharp_picture.h"
#include "host/picture/true_colour.h"

namespace host {
namespace {

constexpr int kChannels = 3;
constexpr int kBitsPerChannel = 8;

}  // namespace

RgbImage UpscaledPicture(const DisplaySnapshot& snapshot, PixelSize size) {
  std::array<TrueColour, pc::kDacEntries> colours{};
  for (std::size_t index = 0; index < colours.size(); ++index)
    colours[index] = ToTrueColour(snapshot.colours[index]);
  // Widened before multiplying, so the product is not formed in int; 1280 x 960 takes 3,686,400
  // bytes.
  RgbImage image{size,
                 std::vector<std::uint8_t>(static_cast<std::size_t>(size.width) *
                                           static_cast<std::size_t>(size.height) * kChannels)};
  std::uint8_t* out = image.bytes.data();
  // The row number is ignored and `out` simply runs on, so the buffer is filled correctly only if
  // the rows arrive once each, from the top.
  SharpPicture(size).Draw(snapshot.pixels.data(), colours, [&](int /*y*/, const TrueColour* row) {
    for (int x = 0; x < size.width; ++x) {
      *out++ = row[x].red;
      *out++ = row[x].green;
      *out++ = row[x].blue;
    }
  });
  return image;
}

Result<void> WriteRgbPng(const std::filesystem::path& path, const RgbImage& image) {
  const auto describe = [&image](png_structp png, png_infop info) {
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.size.width),
                 static_cast<png_uint_32>(image.size.height), kBitsPerChannel, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  };
  return ReplaceFile(path, [&](std::FILE* file) {
    // Rows are packed without padding, 1280 x 3 = 3840 bytes apart at the default size, so `bytes`
    // must hold exactly `height` of them.
    return WritePng(file, image.bytes.data(),
                    static_cast<std::size_t>(image.size.width) * kChannels, image.size.height,
                    describe);
  });
}

}  // namespace host
