/*
 * Checks the enlarged copy of a screen picture and the RGB PNG written from it. The picture tests
 * fill a DisplaySnapshot with a plain pattern, pass it through UpscaledPicture and read single
 * pixels back with At. At 1280 by 960 a screen pixel is 4 device pixels wide but 4.8 high, so
 * columns must stay sharp while rows may blend at their borders. The file tests write through
 * RgbPngFailure, then look at the PNG header and at what the folder holds.
 */
#include "host/outputs/upscaled_png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "host/picture/true_colour.h"

namespace host {
namespace {

// The failure's message, or nothing when the file was written.
template <typename... Arguments>
std::optional<std::string> RgbPngFailure(Arguments&&... arguments) {
  // The result is turned into an optional message so that a test comparing it with nullopt prints
  // the reason when writing fails.
  const Result<void> written = WriteRgbPng(std::forward<Arguments>(arguments)...);
  if (written) return std::nullopt;
  return written.failure().message;
}

// Rows of four colours in turn, every column the same: each row of the copy is one screen row's
// colour, or a blend of two neighbours.
DisplaySnapshot Stripes() {
  DisplaySnapshot snapshot;
  // The offset divided by the width is the screen row, and its remainder by 4 the colour: row 5
  // gets colour 1.
  for (std::size_t offset = 0; offset < snapshot.pixels.size(); ++offset)
    snapshot.pixels[offset] = static_cast<std::uint8_t>(offset / pc::kScreenWidth % 4);
  // Components run up to 63 here, and 63 must come out as 255 in the enlarged copy.
  snapshot.colours[0] = {63, 0, 0};
  snapshot.colours[1] = {0, 63, 0};
  snapshot.colours[2] = {0, 0, 63};
  snapshot.colours[3] = {63, 63, 63};
  return snapshot;
}

TrueColour At(const RgbImage& image, int x, int y) {
  // Three bytes a pixel and no padding between rows: in a picture 1280 wide, x = 1, y = 2 starts
  // at byte (2 * 1280 + 1) * 3 = 7683.
  const std::uint8_t* pixel =
      &image.bytes[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.size.width) +
                    static_cast<std::size_t>(x)) *
                   3];
  return {pixel[0], pixel[1], pixel[2]};
}

TEST(UpscaledPngTest, EachRowKeepsItsColourWithOneBlendedRowBetween) {
  const RgbImage image = UpscaledPicture(Stripes(), kSharedPictureSize);
  ASSERT_EQ(image.size, (PixelSize{1280, 960}));
  ASSERT_EQ(image.bytes.size(), 1280u * 960u * 3u);
  const TrueColour stripes[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  std::vector<int> pureRows(200);
  int blendedRows = 0;
  for (int y = 0; y < 960; ++y) {
    const TrueColour colour = At(image, 0, y);
    // A step of 97 is one more than a multiple of 4, so the samples fall on each of the four
    // device pixels of a column in turn.
    for (int x = 1; x < 1280; x += 97) ASSERT_EQ(At(image, x, y), colour) << x << " " << y;
    // The screen row that the middle of this device row falls in.
    const int row = (y * 200 + 100) / 960;
    // Device row 4 spans screen rows 0.83 to 1.04: its middle is in row 0, but it touches row 1
    // and may be a blend. A row that is not exactly its stripe's colour counts as blended.
    if (colour == stripes[row % 4]) {
      ++pureRows[static_cast<std::size_t>(row)];
    } else {
      ++blendedRows;
    }
  }
  // 4.8 device rows a screen row: 3 or 4 of its own colour, most of the rest blended.
  for (const int pure : pureRows) {
    EXPECT_GE(pure, 3);
    EXPECT_LE(pure, 4);
  }
  // 200 screen rows have 199 borders between them, and each may cost at most one blended row.
  EXPECT_LE(blendedRows, 199);
}

TEST(UpscaledPngTest, ColumnsAreFourDevicePixelsEach) {
  DisplaySnapshot snapshot;
  for (std::size_t offset = 0; offset < snapshot.pixels.size(); ++offset)
    snapshot.pixels[offset] = static_cast<std::uint8_t>(offset % 2);
  snapshot.colours[1] = {63, 63, 63};
  const RgbImage image = UpscaledPicture(snapshot, kSharedPictureSize);
  for (int x = 0; x < 1280; ++x) {
    // x / 4 is the screen column: device pixels 0 to 3 are black, 4 to 7 white, 8 to 11 black
    // again. Only 0 or 255 passes, so a blend between columns would fail.
    const std::uint8_t expected = (x / 4) % 2 == 0 ? 0 : 255;
    EXPECT_EQ(At(image, x, 500).red, expected) << x;
  }
}

TEST(UpscaledPngTest, WritesAnRgbPngAndLeavesNothingElse) {
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / ("mazewalk-rgb-" + std::to_string(getpid()));
  // The folder is this test's own, so that the count of its entries below means something.
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / "shot.png";
  ASSERT_EQ(RgbPngFailure(path, UpscaledPicture(Stripes(), kSharedPictureSize)), std::nullopt);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  // The header has to be read before the getters below have anything to tell.
  png_read_info(png, info);
  EXPECT_EQ(png_get_image_width(png, info), 1280u);
  EXPECT_EQ(png_get_image_height(png, info), 960u);
  EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(png_get_bit_depth(png, info), 8);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  // The one entry is shot.png itself; a leftover temporary file would make it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);
  std::filesystem::remove_all(folder);
}

TEST(UpscaledPngTest, UnwritablePlaceGivesAMessage) {
  const auto failure = RgbPngFailure("/nonexistent/dir/shot.png", RgbImage{{1, 1}, {0, 0, 0}});
  ASSERT_TRUE(failure.has_value());
  // The message must name the path, so that the user can tell which file failed.
  EXPECT_NE(failure->find("/nonexistent/dir/shot.png"), std::string::npos);
}

TEST(UpscaledPngTest, AFifoIsRefusedAndALinkWrittenThrough) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                       ("mazewalk-rgb-places-" + std::to_string(getpid()));
  // Clears what an earlier process with the same id may have left, as mkfifo and create_symlink
  // fail on a name that exists.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  ASSERT_EQ(mkfifo((folder / "fifo.png").c_str(), 0644), 0);
  // Opening a FIFO for writing normally waits for a reader, and there is none here, so the refusal
  // must come without such a wait.
  EXPECT_EQ(RgbPngFailure(folder / "fifo.png", RgbImage{{1, 1}, {0, 0, 0}}),
            (folder / "fifo.png").string() + ": is a FIFO, not a regular file");
  // The relative target is resolved from the link's own folder and does not exist yet, so the
  // write has to create it.
  std::filesystem::create_symlink("target.png", folder / "link.png");
  ASSERT_EQ(RgbPngFailure(folder / "link.png", RgbImage{{1, 1}, {0, 0, 0}}), std::nullopt);
  // The link must survive: renaming a finished file over it would leave a regular file in its
  // place and no target.png.
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.png"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "target.png"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace host
