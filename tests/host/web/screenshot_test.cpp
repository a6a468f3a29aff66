#include "host/web/private/screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/picture/true_colour.h"

namespace host {
namespace {

// A screen of many colours and edges: stripes across and down, every colour-table entry its
// own intensities.
DisplaySnapshot PatternedScreen() {
  DisplaySnapshot snapshot;
  for (std::size_t pixel = 0; pixel < snapshot.pixels.size(); ++pixel) {
    const std::size_t x = pixel % pc::kScreenWidth;
    const std::size_t y = pixel / pc::kScreenWidth;
    snapshot.pixels[pixel] = static_cast<std::uint8_t>((x / 3) * 7 + (y / 5) * 13);
  }
  for (std::size_t index = 0; index < snapshot.colours.size(); ++index) {
    snapshot.colours[index] = {static_cast<std::uint8_t>(index % 64),
                               static_cast<std::uint8_t>((index * 5) % 64),
                               static_cast<std::uint8_t>(63 - index % 64)};
  }
  return snapshot;
}

// The page's screenshot holds the window's two pictures: the exact indices with the colour
// table as the indexed PNG's palette, and the same enlarged copy byte for byte.
TEST(PageScreenshotTest, HoldsTheWindowsExactAndEnlargedPictures) {
  const DisplaySnapshot screen = PatternedScreen();
  const std::vector<std::uint8_t> bytes = ScreenshotBytes(screen);
  ASSERT_EQ(bytes.size(), pc::kDisplayBytes + kPaletteBytes + kEnlargedBytes);
  EXPECT_TRUE(std::equal(screen.pixels.begin(), screen.pixels.end(), bytes.begin()));
  const std::uint8_t* palette = bytes.data() + pc::kDisplayBytes;
  for (std::size_t index = 0; index < pc::kDacEntries; ++index) {
    const TrueColour colour = ToTrueColour(screen.colours[index]);
    EXPECT_EQ(palette[index * 3], colour.red) << index;
    EXPECT_EQ(palette[index * 3 + 1], colour.green) << index;
    EXPECT_EQ(palette[index * 3 + 2], colour.blue) << index;
  }
  const RgbImage shared = UpscaledPicture(screen, kSharedPictureSize);
  ASSERT_EQ(shared.bytes.size(), kEnlargedBytes);
  EXPECT_TRUE(std::equal(shared.bytes.begin(), shared.bytes.end(),
                         bytes.begin() + pc::kDisplayBytes + kPaletteBytes));
}

}  // namespace
}  // namespace host
