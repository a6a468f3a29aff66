#include "host/outputs/upscaled_png.h"

#include <array>
#include <cstdio>

#include "host/outputs/png_stream.h"
#include "host/outputs/replaced_file.h"
#include "host/picture/true_colour.h"

namespace host {
namespace {

constexpr int kChannels = 3;
constexpr int kBitsPerChannel = 8;

std::uint8_t Blend(std::uint8_t first, std::uint8_t second, const LinearSample& sample) {
  const long mixed = first * (sample.denominator - sample.weight) + second * sample.weight;
  return static_cast<std::uint8_t>((mixed + sample.denominator / 2) / sample.denominator);
}

TrueColour Blend(const TrueColour& first, const TrueColour& second, const LinearSample& sample) {
  return {Blend(first.red, second.red, sample), Blend(first.green, second.green, sample),
          Blend(first.blue, second.blue, sample)};
}

}  // namespace

RgbImage UpscaledPicture(const DisplaySnapshot& snapshot, PixelSize size) {
  std::array<TrueColour, pc::kDacEntries> colours{};
  for (std::size_t index = 0; index < colours.size(); ++index)
    colours[index] = ToTrueColour(snapshot.colours[index]);
  const auto shown = [&](int column, int row) {
    return colours[snapshot.pixels[static_cast<std::size_t>(row * pc::kScreenWidth + column)]];
  };
  RgbImage image{size,
                 std::vector<std::uint8_t>(static_cast<std::size_t>(size.width) *
                                           static_cast<std::size_t>(size.height) * kChannels)};
  std::vector<LinearSample> across(static_cast<std::size_t>(size.width));
  for (int x = 0; x < size.width; ++x)
    across[static_cast<std::size_t>(x)] = SharpSample(x, pc::kScreenWidth, size.width);
  std::uint8_t* out = image.bytes.data();
  for (int y = 0; y < size.height; ++y) {
    const LinearSample down = SharpSample(y, pc::kScreenHeight, size.height);
    for (const LinearSample& column : across) {
      const TrueColour upper =
          Blend(shown(column.first, down.first), shown(column.second, down.first), column);
      const TrueColour lower =
          Blend(shown(column.first, down.second), shown(column.second, down.second), column);
      const TrueColour colour = Blend(upper, lower, down);
      *out++ = colour.red;
      *out++ = colour.green;
      *out++ = colour.blue;
    }
  }
  return image;
}

Result<void> WriteRgbPng(const std::filesystem::path& path, const RgbImage& image) {
  const auto describe = [&image](png_structp png, png_infop info) {
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.size.width),
                 static_cast<png_uint_32>(image.size.height), kBitsPerChannel, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  };
  return ReplaceFile(path, [&](std::FILE* file) {
    return WritePng(file, image.bytes.data(),
                    static_cast<std::size_t>(image.size.width) * kChannels, image.size.height,
                    describe);
  });
}

}  // namespace host
