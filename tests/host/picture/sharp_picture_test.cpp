/*
 * Compares SharpPicture with a slow reference that works out each output pixel on its own. Both
 * get the same random pixels and colours; Draw hands over finished rows through a callback, which
 * recomputes each pixel with Straightforward and counts the differences. The match must be exact,
 * so the reference also fixes where rounding happens.
 */
#include "host/picture/sharp_picture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace host {
namespace {

// Adding half the denominator rounds to the nearest value, halves upwards: 10 and 20 at weight 1
// of 4 give (30 + 20 + 2) / 4 = 13.
std::uint8_t BlendOne(std::uint8_t first, std::uint8_t second, const LinearSample& sample) {
  const long mixed = first * (sample.denominator - sample.weight) + second * sample.weight;
  return static_cast<std::uint8_t>((mixed + sample.denominator / 2) / sample.denominator);
}

TrueColour BlendOne(const TrueColour& first, const TrueColour& second, const LinearSample& s) {
  return {BlendOne(first.red, second.red, s), BlendOne(first.green, second.green, s),
          BlendOne(first.blue, second.blue, s)};
}

// Pixel by pixel, from its four source pixels: across on the upper and the lower row, then down.
TrueColour Straightforward(const std::vector<std::uint8_t>& pixels,
                           const std::array<TrueColour, pc::kDacEntries>& colours, PixelSize size,
                           int x, int y) {
  const LinearSample across = SharpSample(x, pc::kScreenWidth, size.width);
  const LinearSample down = SharpSample(y, pc::kScreenHeight, size.height);
  const auto at = [&](int column, int row) {
    return colours[pixels[static_cast<std::size_t>(row * pc::kScreenWidth + column)]];
  };
  // Each step rounds to a byte, so the order matters. With half weights, 0 and 1 above 2 and 1
  // blend across to 1 and 2, then down to 2; going down first would give 1.
  return BlendOne(BlendOne(at(across.first, down.first), at(across.second, down.first), across),
                  BlendOne(at(across.first, down.second), at(across.second, down.second), across),
                  down);
}

// Window sizes with whole and broken factors, shrinking and enlarging, on random pictures.
TEST(SharpPictureTest, EveryPixelIsTheBlendOfItsFourSourcePixels) {
  // The fixed seed gives the same picture on each run, so a mismatch can be repeated.
  std::mt19937 random(7);
  std::vector<std::uint8_t> pixels(pc::kDisplayBytes);
  for (std::uint8_t& pixel : pixels) pixel = static_cast<std::uint8_t>(random());
  std::array<TrueColour, pc::kDacEntries> colours{};
  for (TrueColour& colour : colours) {
    colour = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
              static_cast<std::uint8_t>(random())};
  }
  for (const PixelSize size :
       {PixelSize{1280, 960}, PixelSize{1440, 1080}, PixelSize{320, 240}, PixelSize{933, 700},
        PixelSize{641, 1999}, PixelSize{320, 200}, PixelSize{SharpPicture::kLongestSide, 3},
        PixelSize{5, SharpPicture::kLongestSide}}) {
    SharpPicture picture(size);
    int rows = 0;
    int wrong = 0;
    picture.Draw(pixels.data(), colours, [&](int y, const TrueColour* row) {
      // Rows must come from top to bottom, each once.
      EXPECT_EQ(y, rows++);
      for (int x = 0; x < size.width; ++x) {
        // Counted, not reported singly, so a wrong size gives one failure instead of one per
        // pixel.
        if (!(row[x] == Straightforward(pixels, colours, size, x, y))) ++wrong;
      }
    });
    // Without this a Draw that delivered no rows would pass with no wrong pixels.
    EXPECT_EQ(rows, size.height);
    EXPECT_EQ(wrong, 0) << size.width << "x" << size.height;
  }
}

}  // namespace
}  // namespace host
