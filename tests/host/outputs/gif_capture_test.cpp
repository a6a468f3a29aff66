#include "host/outputs/gif_capture.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/picture/true_colour.h"
#include "pc/machine.h"

namespace host {
namespace {

TEST(GifCaptureTest, RowsStretchTo240WithEverySourceRowShown) {
  int shown[pc::kScreenHeight] = {};
  for (int row = 0; row < kCaptureHeight; ++row) ++shown[SourceRowOf(row)];
  for (int row = 0; row < pc::kScreenHeight; ++row) {
    EXPECT_TRUE(shown[row] == 1 || shown[row] == 2) << row;
  }
  EXPECT_EQ(SourceRowOf(kCaptureHeight - 1), pc::kScreenHeight - 1);
}

// Frames read back through the GIF library: exact pixels and colours, changes only where the
// picture changed, a repeated picture merged into the frame before, delays at the pace.
TEST(GifCaptureTest, FramesReadBackExactlyAndTimedAtThePace) {
  const std::filesystem::path path =
      ::testing::TempDir() + "mazewalk-" + std::to_string(getpid()) + "-capture.gif";
  pc::Machine machine;
  std::uint8_t* display = machine.SegmentBase(pc::kDisplaySegment);
  for (int i = 0; i < pc::kDisplayBytes; ++i) display[i] = static_cast<std::uint8_t>(i % 251);
  machine.Out(static_cast<std::uint16_t>(pc::Port::DacWriteIndex), 7);
  for (const int intensity : {63, 31, 1}) {
    machine.Out(static_cast<std::uint16_t>(pc::Port::DacData),
                static_cast<std::uint8_t>(intensity));
  }
  {
    GifCapture capture({path, CaptureFormat::Gif, 35.0, 1, 1});
    runtime::PassReport pass;
    capture.PassComposed(pass, machine.Display());
    display[pc::kScreenWidth * 100 + 10] = 250;  // one pixel of row 100 changes
    capture.PassComposed(pass, machine.Display());
    capture.PassComposed(pass, machine.Display());  // the same picture again
    ASSERT_TRUE(capture.Close());
  }
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  ASSERT_EQ(gif->ImageCount, 2);
  EXPECT_EQ(gif->SWidth, 320);
  EXPECT_EQ(gif->SHeight, 240);
  const GifColorType colour = gif->SColorMap->Colors[7];
  const TrueColour expected = ToTrueColour({63, 31, 1});
  EXPECT_EQ(colour.Red, expected.red);
  EXPECT_EQ(colour.Green, expected.green);
  EXPECT_EQ(colour.Blue, expected.blue);
  const SavedImage& first = gif->SavedImages[0];
  for (int row = 0; row < kCaptureHeight; ++row) {
    for (int column = 0; column < kCaptureWidth; ++column) {
      ASSERT_EQ(first.RasterBits[row * kCaptureWidth + column],
                (SourceRowOf(row) * pc::kScreenWidth + column) % 251)
          << row << "," << column;
    }
  }
  const SavedImage& second = gif->SavedImages[1];
  EXPECT_EQ(second.ImageDesc.Left, 10);
  EXPECT_EQ(second.ImageDesc.Width, 1);
  EXPECT_EQ(second.ImageDesc.Height, 2);  // row 100 shows twice, on output rows 120 and 121
  EXPECT_EQ(second.ImageDesc.Top, 120);
  EXPECT_EQ(second.RasterBits[0], 250);
  EXPECT_EQ(second.RasterBits[1], 250);
  GraphicsControlBlock control{};
  DGifSavedExtensionToGCB(gif, 0, &control);
  EXPECT_EQ(control.DelayTime, 3);  // 1/35 s
  DGifSavedExtensionToGCB(gif, 1, &control);
  EXPECT_EQ(control.DelayTime, 6);  // two frames of 1/35 s: 3 cs, then to 6 of 5.71
  DGifCloseFile(gif, &error);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace host
