/*
 * Checks two things a capture needs before encoding: the format chosen from the file's name, and
 * the enlargement of a screen of palette indices to 4:3. The enlargement is compared pixel by
 * pixel with the source at every scale allowed.
 */
#include "host/outputs/capture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace host {
namespace {

TEST(CaptureTest, TheFormatIsTheNamesExtensionInAnyCase) {
  // Only the last extension counts, so "walk.mp4.part" has no format, and a bare "mp4" is a name
  // without an extension.
  const struct {
    const char* path;
    std::optional<CaptureFormat> format;
  } cases[] = {
      {"walk.gif", CaptureFormat::Gif},
      {"a/b.GIF", CaptureFormat::Gif},
      {"walk.mp4", CaptureFormat::Mp4},
      {"walk.Mp4", CaptureFormat::Mp4},
      {"walk.webm", CaptureFormat::WebM},
      {"walk.WEBM", CaptureFormat::WebM},
      {"walk.avi", std::nullopt},
      {"walk", std::nullopt},
      {"mp4", std::nullopt},
      {"walk.mp4.part", std::nullopt},
  };
  for (const auto& [path, format] : cases) EXPECT_EQ(CaptureFormatOf(path), format) << path;
}

// Every output pixel shows the source pixel it lies over; every source column is `scale` wide,
// every source row 1.2 x `scale` tall rounded down or up, in order.
TEST(CaptureTest, EnlargesByWholeColumnsAndNearestRowsAtEveryScale) {
  std::array<std::uint8_t, pc::kDisplayBytes> screen{};
  for (std::size_t i = 0; i < screen.size(); ++i) {
    // Each row is shifted by 7 from the one before. As 7 is odd, no two of the 200 rows agree in
    // the same column, so a wrong source row is noticed.
    screen[i] = static_cast<std::uint8_t>((i / pc::kScreenWidth * 7 + i % pc::kScreenWidth) % 256);
  }
  for (int scale = 1; scale <= kLargestCaptureScale; ++scale) {
    const CaptureSize size = CaptureSizeAt(scale);
    ASSERT_EQ(size.width, 320 * scale);
    ASSERT_EQ(size.height, 240 * scale);
    std::vector<std::uint8_t> enlarged(static_cast<std::size_t>(size.width * size.height));
    EnlargeIndices(screen, scale, enlarged);
    std::vector<int> rowsShown(pc::kScreenHeight, 0);
    for (int row = 0; row < size.height; ++row) {
      const int source = SourceRowOf(row, scale);
      // Row 0 is compared with itself and passes on the first half, so a row of -1 is not asked
      // for.
      ASSERT_TRUE(source == SourceRowOf(std::max(row - 1, 0), scale) ||
                  source == SourceRowOf(row - 1, scale) + 1)
          << scale << " " << row;
      ++rowsShown[static_cast<std::size_t>(source)];
      for (int column = 0; column < size.width; ++column) {
        ASSERT_EQ(enlarged[static_cast<std::size_t>(row * size.width + column)],
                  screen[static_cast<std::size_t>(source * pc::kScreenWidth + column / scale)])
            << scale << " " << row << "," << column;
      }
    }
    for (const int shown : rowsShown) {
      // At scale 1 a source row shows 1 or 2 times, at scale 2 it shows 2 or 3 times, and at scale
      // 5 both bounds are 6.
      EXPECT_TRUE(shown == 6 * scale / 5 || shown == (6 * scale + 4) / 5) << scale << " " << shown;
    }
  }
}

}  // namespace
}  // namespace host
