// A watched recording: a pass scrubbed to keeps how the watch was going.
#include "host/run/watched_recording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace host {
namespace {

using Clock = WatchedRecording::Clock;

// Each speed, reached from 1x by the controls, paused and playing: the pass scrubbed to is
// shown, at the same speed, still paused or still playing.
TEST(WatchedRecordingTest, APassScrubbedToKeepsTheSpeedAndWhetherItPlays) {
  const std::string tour =
      (std::filesystem::path(MAZEWALK_TEST_DATA) / "scripts" / "tour.keys").string();
  const Clock::time_point start = Clock::now();
  const struct {
    int faster;  // presses from 1x, negative for slower
    std::optional<double> speed;
  } cases[] = {{0, 1.0}, {2, 4.0}, {4, 16.0}, {5, std::nullopt}, {-1, 0.5}, {-2, 0.25}};
  for (const bool paused : {true, false}) {
    for (const auto& test : cases) {
      SCOPED_TRACE(testing::Message() << test.faster << (paused ? " paused" : " playing"));
      auto opened = WatchedRecording::Open(tour, tour, 35, {}, 10, paused, start);
      ASSERT_TRUE(opened) << opened.failure().message;
      WatchedRecording& watched = **opened;
      for (int press = 0; press < test.faster; ++press) watched.Apply(WatchControl::Faster, start);
      for (int press = 0; press > test.faster; --press) watched.Apply(WatchControl::Slower, start);
      EXPECT_TRUE(watched.ShowPass(700, start));
      EXPECT_FALSE(watched.ShowPass(700, start));
      const WatchTimeline timeline = watched.Timeline();
      EXPECT_EQ(timeline.pass, 700u);
      EXPECT_EQ(timeline.passes, 1159u);
      EXPECT_EQ(timeline.speed, test.speed);
      EXPECT_EQ(timeline.paused, paused);
      // Past the last pass, held to it.
      watched.ShowPass(5000, start);
      EXPECT_EQ(watched.Shown(), 1159u);
    }
  }
}

// A recording gone since it began to play is refused, not watched as an empty one.
TEST(WatchedRecordingTest, ARecordingThatCannotBeOpenedIsRefused) {
  const auto opened =
      WatchedRecording::Open("/nonexistent/walk.keys", "walk.keys", 35, {}, 1, false, Clock::now());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.failure().message, "walk.keys: cannot open: No such file or directory");
  EXPECT_EQ(opened.failure().status, 2);
}

}  // namespace
}  // namespace host
