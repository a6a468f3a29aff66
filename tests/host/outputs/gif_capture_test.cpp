#include "host/outputs/private/gif_capture.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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
