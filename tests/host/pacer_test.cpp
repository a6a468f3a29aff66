#include "host/pacer.h"

#include <gtest/gtest.h>

namespace host {
namespace {

using std::chrono::milliseconds;

class PacerTest : public ::testing::Test {
 protected:
  Pacer::Clock::time_point At(int ms) { return start_ + milliseconds(ms); }

  Pacer pacer_{50.0};  // a slot every 20 ms
  Pacer::Clock::time_point start_ = Pacer::Clock::time_point{} + std::chrono::hours(1);
};

TEST_F(PacerTest, PassesKeepTheirSlotsOnASteadyClock) {
  // The first pass lasts a period too, so P passes take P periods.
  EXPECT_EQ(pacer_.SlotForNextPass(At(0)), At(20));
  EXPECT_EQ(pacer_.SlotForNextPass(At(23)), At(40));
  // A pass that came late does not move the later slots.
  EXPECT_EQ(pacer_.SlotForNextPass(At(65)), At(60));
  EXPECT_EQ(pacer_.SlotForNextPass(At(66)), At(80));
}

TEST_F(PacerTest, AStallStartsTheScheduleAgainInsteadOfABurst) {
  EXPECT_EQ(pacer_.SlotForNextPass(At(0)), At(20));
  EXPECT_EQ(pacer_.SlotForNextPass(At(1000)), At(1020));
  EXPECT_EQ(pacer_.SlotForNextPass(At(1001)), At(1040));
}

TEST_F(PacerTest, ASmallDebtIsMadeUp) {
  EXPECT_EQ(pacer_.SlotForNextPass(At(0)), At(20));
  EXPECT_EQ(pacer_.SlotForNextPass(At(200)), At(40));
  EXPECT_EQ(pacer_.SlotForNextPass(At(200)), At(60));
}

}  // namespace
}  // namespace host
