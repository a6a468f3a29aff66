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
  EXPECT_EQ(pacer_.SlotForNextPass(At(0)), At(0));
  EXPECT_EQ(pacer_.SlotForNextPass(At(3)), At(20));
  // A pass that came late does not move the later slots.
  EXPECT_EQ(pacer_.SlotForNextPass(At(45)), At(40));
  EXPECT_EQ(pacer_.SlotForNextPass(At(46)), At(60));
}

TEST_F(PacerTest, AStallStartsTheScheduleAgainInsteadOfABurst) {
  EXPECT_EQ(pacer_.SlotForNextPass(At(0)), At(0));
  EXPECT_EQ(pacer_.SlotForNextPass(At(1000)), At(1000));
  EXPECT_EQ(pacer_.SlotForNextPass(At(1001)), At(1020));
}

TEST_F(PacerTest, ASmallDebtIsMadeUp) {
  EXPECT_EQ(pacer_.SlotForNextPass(At(0)), At(0));
  EXPECT_EQ(pacer_.SlotForNextPass(At(200)), At(20));
  EXPECT_EQ(pacer_.SlotForNextPass(At(200)), At(40));
}

}  // namespace
}  // namespace host
