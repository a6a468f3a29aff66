#include "host/outputs/private/gif_capture.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/outputs/output_file.h"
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
    GifCapture capture(*CreateOutputFile(path), {path, CaptureFormat::Gif, 35.0, 1, 1});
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

// A GIF delay is 16 bits of centiseconds, at most 655.35 s: a picture shown longer is the same
// frame repeated (a 1 x 1 image at the corner, unchanged), the delays adding up to the whole
// time and as even as whole centiseconds allow. A still picture for `stillPasses` passes, then
// another for `every` passes; the delays of the file's images in order.
TEST(GifCaptureTest, AStillPictureLongerThanOneDelayHoldsIsRepeatedForItsWholeTime) {
  const struct {
    double framesPerSecond;
    std::uint64_t every;
    int stillPasses;
    std::vector<int> delays;
    int repeats;  // of the still picture
  } cases[] = {
      {1.0, 1, 655, {65500, 100}, 0},  // as long as one delay holds
      {1.0, 1, 656, {32800, 32800, 100}, 1},
      {1.0, 1, 1400, {46667, 46667, 46666, 100}, 2},
      // 2,857 s a kept pass: 285714 centiseconds, then 285715 (to 571429 of 571428.57).
      {35.0,
       100'000,
       100'000,
       {57143, 57143, 57143, 57143, 57142, 57143, 57143, 57143, 57143, 57143},
       4},
  };
  const std::filesystem::path path =
      ::testing::TempDir() + "mazewalk-" + std::to_string(getpid()) + "-still.gif";
  for (const auto& c : cases) {
    pc::Machine machine;
    std::uint8_t* display = machine.SegmentBase(pc::kDisplaySegment);
    display[0] = 5;
    {
      GifCapture capture(*CreateOutputFile(path),
                         {path, CaptureFormat::Gif, c.framesPerSecond, c.every, 1});
      runtime::PassReport pass;
      for (int i = 0; i < c.stillPasses; ++i) capture.PassComposed(pass, machine.Display());
      display[pc::kDisplayBytes - 1] = 9;
      for (std::uint64_t i = 0; i < c.every; ++i) capture.PassComposed(pass, machine.Display());
      ASSERT_TRUE(capture.Close());
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    std::vector<int> delays;
    for (int image = 0; image < gif->ImageCount; ++image) {
      GraphicsControlBlock control{};
      DGifSavedExtensionToGCB(gif, image, &control);
      delays.push_back(control.DelayTime);
    }
    EXPECT_EQ(delays, c.delays) << c.stillPasses << " passes at " << c.framesPerSecond;
    // The repeats change one pixel to what it was: the corner's.
    for (int image = 1; image <= c.repeats && image < gif->ImageCount; ++image) {
      const GifImageDesc& area = gif->SavedImages[image].ImageDesc;
      EXPECT_EQ(area.Left, 0);
      EXPECT_EQ(area.Top, 0);
      EXPECT_EQ(area.Width * area.Height, 1);
      EXPECT_EQ(gif->SavedImages[image].RasterBits[0], 5);
    }
    DGifCloseFile(gif, &error);
  }
  std::filesystem::remove(path);
}

// Frames encoded on other threads make the same file, byte for byte, as frames encoded in
// order on the program's thread: many frames (more than the ring's slots), every other one
// with a colour of its own, some repeated, some every third pass.
TEST(GifCaptureTest, EncodersMakeTheSameFileAsEncodingInOrder) {
  pc::Machine machine;
  std::uint8_t* display = machine.SegmentBase(pc::kDisplaySegment);
  const auto capture = [&](unsigned encoders, std::uint64_t every) {
    const std::filesystem::path path = ::testing::TempDir() + "mazewalk-" +
                                       std::to_string(getpid()) + "-encoders-" +
                                       std::to_string(encoders) + ".gif";
    std::fill_n(display, pc::kDisplayBytes, std::uint8_t{3});
    {
      GifCapture gif(*CreateOutputFile(path), {path, CaptureFormat::Gif, 20.0, every, 1}, encoders);
      runtime::PassReport pass;
      for (int frame = 0; frame < 60; ++frame) {
        if (frame % 7 != 3) display[(frame * 4099) % pc::kDisplayBytes] ^= 0x5A;
        machine.Out(static_cast<std::uint16_t>(pc::Port::DacWriteIndex), 9);
        for (int channel = 0; channel < 3; ++channel) {
          machine.Out(static_cast<std::uint16_t>(pc::Port::DacData),
                      static_cast<std::uint8_t>(frame % 2 == 0 ? 0 : 40 + channel));
        }
        gif.PassComposed(pass, machine.Display());
      }
      EXPECT_TRUE(gif.Close());
    }
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
  };
  for (const std::uint64_t every : {1u, 3u}) {
    const std::string inOrder = capture(0, every);
    ASSERT_GT(inOrder.size(), 1000u);
    for (const unsigned encoders : {1u, 3u, GifCapture::kMostEncoders}) {
      EXPECT_TRUE(capture(encoders, every) == inOrder) << encoders << " encoders, every " << every;
    }
  }
}

}  // namespace
}  // namespace host
