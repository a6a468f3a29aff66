/*
 * Checks the timing of key repeat with made-up times instead of waiting: after Pressed, Due gives
 * the key once the 500 ms delay is over and then every 100 ms, until Released names that key.
 */
#include "host/run/pc_keyboard.h"

#include <gtest/gtest.h>

#include <chrono>

namespace host {
namespace {

using std::chrono::milliseconds;

class TypematicTest : public ::testing::Test {
 protected:
  Typematic::Clock::time_point At(int ms) { return start_ + milliseconds(ms); }

  const PcKey up_{0x48, true};
  const PcKey shift_{0x2A, false};
  Typematic typematic_;
  Typematic::Clock::time_point start_{};
};

TEST_F(TypematicTest, RepeatsAfterTheDelayThenAtTheRate) {
  typematic_.Pressed(up_, At(0));
  EXPECT_EQ(typematic_.Due(At(499)), std::nullopt);
  EXPECT_EQ(typematic_.Due(At(500)), up_);
  EXPECT_EQ(typematic_.Due(At(500)), std::nullopt);  // once per due time
  EXPECT_EQ(typematic_.Due(At(599)), std::nullopt);
  EXPECT_EQ(typematic_.Due(At(600)), up_);
  EXPECT_EQ(typematic_.NextDue(), At(700));
}

TEST_F(TypematicTest, OnlyTheLastKeyPressedRepeatsUntilItIsReleased) {
  typematic_.Pressed(up_, At(0));
  // The new press takes over the repeat, so the first one is due at 300 + 500 = 800.
  typematic_.Pressed(shift_, At(300));
  EXPECT_EQ(typematic_.Due(At(600)), std::nullopt);  // the delay starts again with Shift
  EXPECT_EQ(typematic_.Due(At(800)), shift_);
  typematic_.Released(up_);  // not the repeating key
  EXPECT_EQ(typematic_.Due(At(900)), shift_);
  typematic_.Released(shift_);
  EXPECT_EQ(typematic_.Due(At(5000)), std::nullopt);
  EXPECT_EQ(typematic_.NextDue(), std::nullopt);
}

TEST_F(TypematicTest, AStalledHostGetsNoBurstOfRepeats) {
  typematic_.Pressed(up_, At(0));
  // The 26 repeats that fell due from 500 to 3000 come out as a single one, and the next follows a
  // period later, at 3100.
  EXPECT_EQ(typematic_.Due(At(3000)), up_);
  EXPECT_EQ(typematic_.Due(At(3000)), std::nullopt);
  EXPECT_EQ(typematic_.Due(At(3100)), up_);
}

}  // namespace
}  // namespace host
