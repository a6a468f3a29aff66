/*
 * Checks the painting of the emulated display into the canvas's four-byte pixels. Each test sets
 * up the machine's memory, paints once and reads the bytes back, both in graphics mode and without
 * it.
 */
#include "host/web/private/canvas.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "pc/bios.h"
#include "pc/machine.h"

namespace host {
namespace {

class CanvasTest : public ::testing::Test {
 protected:
  // Pixels lie row by row, four bytes each: row 1, column 2 starts at (320 + 2) * 4 = 1288.
  std::array<std::uint8_t, 4> PixelAt(std::size_t row, std::size_t column) {
    const std::size_t at = (row * std::size_t{pc::kScreenWidth} + column) * 4;
    return {picture_[at], picture_[at + 1], picture_[at + 2], picture_[at + 3]};
  }

  pc::Machine machine_;
  // The 0x55 fill makes a byte left unpainted fail as neither black nor opaque. Declared before
  // the span, which takes its address.
  std::vector<std::uint8_t> storage_ = std::vector<std::uint8_t>(kCanvasBytes, 0x55);
  std::span<std::uint8_t, kCanvasBytes> picture_{storage_.data(), kCanvasBytes};
};

TEST_F(CanvasTest, ShowsEachPixelThroughTheColourTable) {
  pc::bios::SetVideoMode(machine_, pc::kGraphicsMode);
  std::array<pc::DacColour, pc::kDacEntries> colours{};
  // 16 * 255 / 63 is 64.76, so the expected 65 tells rounding from truncation.
  colours[7] = {63, 31, 16};
  colours[200] = {0, 63, 1};
  machine_.LoadColours(colours);
  std::uint8_t* display = machine_.SegmentBase(pc::kDisplaySegment);
  display[0] = 7;
  display[pc::kScreenWidth + 2] = 200;
  display[pc::kDisplayBytes - 1] = 7;
  PaintCanvas(machine_.Display(), picture_);
  // 6-bit intensities scaled by 255/63 and rounded, every pixel opaque.
  EXPECT_EQ(PixelAt(0, 0), (std::array<std::uint8_t, 4>{255, 125, 65, 255}));
  EXPECT_EQ(PixelAt(1, 2), (std::array<std::uint8_t, 4>{0, 255, 4, 255}));
  EXPECT_EQ(PixelAt(199, 319), (std::array<std::uint8_t, 4>{255, 125, 65, 255}));
  EXPECT_EQ(PixelAt(0, 1), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
}

TEST_F(CanvasTest, IsBlackOutsideTheGraphicsMode) {
  // A nonzero pixel, so black cannot come merely from empty display memory.
  machine_.SegmentBase(pc::kDisplaySegment)[5] = 15;
  PaintCanvas(machine_.Display(), picture_);
  for (std::size_t at = 0; at < kCanvasBytes; at += 4) {
    ASSERT_EQ(picture_[at] | picture_[at + 1] | picture_[at + 2], 0) << at / 4;
    ASSERT_EQ(picture_[at + 3], 255) << at / 4;
  }
}

}  // namespace
}  // namespace host
