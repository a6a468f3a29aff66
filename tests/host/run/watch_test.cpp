// The controls of a watched recording, each at the pass it moves from, and its play at a pace.
#include "host/run/watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace host {
namespace {

using namespace std::chrono_literals;

constexpr double kPace = 35;  // a short seek is 105 passes, a long one 350
const Watch::Clock::time_point kStart{};

// Up held from pass 3 to 400; pass 500 sees Escape, so passes 1 ... 499 show a picture.
KeyScript Walk() {
  return KeyScript{{{3, 0x48}, {400, 0xC8}, {500, 0x01}}};
}

TEST(WatchTest, EachControlMovesThePassShownAsItSays) {
  const struct Case {
    std::uint64_t from;
    bool paused;
    WatchControl control;
    std::uint64_t shown;
    bool pausedAfter;
  } cases[] = {
      {1, true, WatchControl::StepBack, 1, true},
      {1, true, WatchControl::StepForward, 2, true},
      {200, true, WatchControl::StepBack, 199, true},
      {499, true, WatchControl::StepForward, 499, true},
      {200, false, WatchControl::StepForward, 200, false},  // steps only while paused
      {200, false, WatchControl::StepBack, 200, false},
      {200, true, WatchControl::BackShort, 95, true},
      {50, false, WatchControl::BackShort, 1, false},
      {200, true, WatchControl::ForwardShort, 305, true},
      {450, false, WatchControl::ForwardShort, 499, false},
      {400, true, WatchControl::BackLong, 50, true},
      {300, true, WatchControl::BackLong, 1, true},
      {100, true, WatchControl::ForwardLong, 450, true},
      {200, true, WatchControl::ForwardLong, 499, true},
      {200, false, WatchControl::ToStart, 1, false},
      {1, true, WatchControl::ToStart, 1, true},
      {200, false, WatchControl::ToEnd, 499, false},
      {200, true, WatchControl::PauseOrResume, 200, false},
      {200, false, WatchControl::PauseOrResume, 200, true},
      {499, true, WatchControl::PauseOrResume, 1, false},  // played again from the start
  };
  Replay replay(Walk());
  ASSERT_EQ(replay.Passes(), 499u);
  for (const Case& test : cases) {
    SCOPED_TRACE("from " + std::to_string(test.from) + ", control " +
                 std::to_string(static_cast<int>(test.control)));
    Watch watch(replay, kPace, test.from, test.paused, kStart);
    ASSERT_EQ(watch.Shown(), test.from);
    EXPECT_EQ(watch.Apply(test.control, kStart), test.shown != test.from);
    EXPECT_EQ(watch.Shown(), test.shown);
    EXPECT_EQ(watch.Paused(), test.pausedAfter);
  }
}

// The pace counts from the last control; a pause holds the pass; the end pauses.
TEST(WatchTest, PlaysAtThePaceTimesItsSpeed) {
  Replay replay(Walk());
  Watch watch(replay, kPace, 1, false, kStart);
  EXPECT_TRUE(watch.Tick(kStart + 1s));
  EXPECT_EQ(watch.Shown(), 36u);
  EXPECT_FALSE(watch.Tick(kStart + 1s));
  watch.Apply(WatchControl::Faster, kStart + 1s);  // 2x
  watch.Tick(kStart + 2s);
  EXPECT_EQ(watch.Shown(), 106u);
  watch.Apply(WatchControl::Slower, kStart + 2s);
  watch.Apply(WatchControl::Slower, kStart + 2s);  // 1/2x
  watch.Tick(kStart + 4s);
  EXPECT_EQ(watch.Shown(), 141u);
  const WatchTimeline timeline = watch.Timeline();
  EXPECT_EQ(timeline.pass, 141u);
  EXPECT_EQ(timeline.passes, 499u);
  EXPECT_DOUBLE_EQ(timeline.seconds, 140 / kPace);
  EXPECT_DOUBLE_EQ(timeline.length, 498 / kPace);
  EXPECT_EQ(timeline.speed, std::optional<double>(0.5));
  watch.Apply(WatchControl::PauseOrResume, kStart + 4s);
  EXPECT_FALSE(watch.Tick(kStart + 10s));
  EXPECT_EQ(watch.Shown(), 141u);
  watch.Apply(WatchControl::PauseOrResume, kStart + 10s);
  watch.Apply(WatchControl::ToEnd, kStart + 10s);
  watch.Tick(kStart + 11s);
  EXPECT_TRUE(watch.Paused());
  EXPECT_EQ(watch.Shown(), 499u);
}

// From 1/4 of the pace to 16 times, then unpaced: each tick makes passes for a moment, whatever
// the time the host gives, and the watch pauses at the last.
TEST(WatchTest, SpeedsRunFromAQuarterToUnpacedAndHoldAtEitherEnd) {
  Replay replay(Walk());
  Watch watch(replay, kPace, 1, false, kStart);
  for (int slower = 0; slower < 4; ++slower) watch.Apply(WatchControl::Slower, kStart);
  EXPECT_EQ(watch.Timeline().speed, std::optional<double>(0.25));
  const std::optional<double> faster[] = {0.5, 1, 2, 4, 8, 16, std::nullopt, std::nullopt};
  for (const std::optional<double>& speed : faster) {
    watch.Apply(WatchControl::Faster, kStart);
    EXPECT_EQ(watch.Timeline().speed, speed);
  }
  EXPECT_TRUE(watch.Tick(kStart));
  EXPECT_GE(watch.Shown(), 2u);
  int ticks = 1;
  while (!watch.Paused() && ticks < 1000) {
    EXPECT_TRUE(watch.Tick(kStart));
    ++ticks;
  }
  EXPECT_EQ(watch.Shown(), 499u);
  EXPECT_FALSE(watch.Tick(kStart));
}

}  // namespace
}  // namespace host
