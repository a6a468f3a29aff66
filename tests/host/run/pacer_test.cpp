#include "host/run/pacer.h"

#include <gtest/gtest.h>

namespace host {
namespace {

using std::chrono::milliseconds;

class PacerTest : public ::testing::Test {
 protected:
  Pacer::Clock::time_point At(int ms) { return start_ + milliseconds(ms); }

  Pacer pacer_ = *Pacer::For(50.0);  // a slot every 20 ms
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

TEST(PacerRangeTest, RefusesAPaceOutsideItsRange) {
  for (const double pace : {1e-300, 1e-10, 0.009, 0.0, -35.0, 1.1e6, 1e300}) {
    EXPECT_FALSE(Pacer::For(pace)) << pace;
  }
  EXPECT_TRUE(Pacer::For(kSlowestPace));
  EXPECT_TRUE(Pacer::For(kFastestPace));
}

// Millions of passes at either end of the range: every slot is one period after the last,
// also where the schedule moves its start on.
TEST(PacerRangeTest, LongRunsKeepOnePeriodBetweenSlots) {
  struct Case {
    double pace;
    std::chrono::nanoseconds period;
  };
  for (const Case c : {Case{kSlowestPace, std::chrono::seconds(100)},
                       Case{kFastestPace, std::chrono::microseconds(1)}}) {
    Pacer pacer = *Pacer::For(c.pace);
    Pacer::Clock::time_point now{};
    Pacer::Clock::time_point slot = pacer.SlotForNextPass(now);
    for (int pass = 2; pass <= 3'000'000; ++pass) {
      now = slot;
      const Pacer::Clock::time_point next = pacer.SlotForNextPass(now);
      ASSERT_EQ(next - slot, c.period) << "pass " << pass << " at pace " << c.pace;
      slot = next;
    }
  }
}

}  // namespace
}  // namespace host
