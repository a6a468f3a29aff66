/*
 * Checks the text of the window title, first as a pure function of a TitleState and then as it
 * changes over time. In the timed test a PassWatch receives pass reports and WindowTitle turns
 * them into text at the moments it is given. Those moments are made up, so the test never sleeps.
 */
#include "host/window/private/window_title.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_names.h"

namespace host {
namespace {

struct TitleCase {
  bool started;
  bool waitsForKey;
  std::optional<double> passesPerSecond;
  const char* notice;  // none: nullptr
  std::string expected;
};

class WindowTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(WindowTitleTest, SaysWhatToDoOrThePace) {
  const TitleCase& c = GetParam();
  TitleState state{c.started, c.waitsForKey, c.passesPerSecond, std::nullopt, std::nullopt};
  if (c.notice != nullptr) state.notice = c.notice;
  EXPECT_EQ(TitleFor(state), c.expected);
}

// A notice wins over the pace, and so does waiting for a key. Before the start the pace is held
// back even though one is given. The pace is rounded to the nearest whole number, so 34.6 shows as
// 35.
INSTANTIATE_TEST_SUITE_P(
    States, WindowTitleTest,
    ::testing::Values(TitleCase{false, false, 35.0, nullptr, "mazewalk - press a key to start"},
                      TitleCase{true, false, 34.6, nullptr, "mazewalk - 35 passes/s"},
                      TitleCase{true, false, std::nullopt, nullptr,
                                "mazewalk - arrows walk, Escape ends"},
                      TitleCase{true, true, 35.0, nullptr, "mazewalk - press a key to leave"},
                      TitleCase{true, false, 35.0, "saved a.png", "mazewalk - saved a.png"}),
    testing_support::NameEachCaseBy([](const TitleCase& c) { return c.expected; }));

TEST(WindowTitleTest, APlaybackSaysWhatPlaysAndThePace) {
  TitleState state;
  state.playing = "walk.keys";
  EXPECT_EQ(TitleFor(state), "mazewalk - playing walk.keys");
  state.passesPerSecond = 35.2;
  EXPECT_EQ(TitleFor(state), "mazewalk - playing walk.keys - 35 passes/s");
  // Waiting for a key means the playback is over: "playing" turns into "played" and the pace
  // disappears, though it is still set.
  state.waitsForKey = true;
  EXPECT_EQ(TitleFor(state), "mazewalk - played walk.keys");
  state.notice = "saved a.png";
  EXPECT_EQ(TitleFor(state), "mazewalk - saved a.png");
}

// The arrays and the mode are static so that they outlive the call and a view that refers to them
// stays valid.
pc::DisplayView NoDisplay() {
  static const std::uint8_t pixels[1] = {};
  static const std::uint8_t colours[3] = {};
  static const std::atomic<std::uint8_t> mode{0};
  return {pixels, colours, mode};
}

// Calls to At must follow the clock, because they also take the pace samples. At 1 s the pace is
// 40 passes over the whole second; a new sample at 500 ms, with pass 10, would have given 30
// passes in half a second, or 60. The call at 2.9 s does restart the measurement, even under the
// notice: from there to 3.9 s the count goes from 40 to 75, which gives 35.
TEST(WindowTitleClockTest, MeasuresThePaceAndHoldsANoticeForTwoSeconds) {
  using namespace std::chrono_literals;
  PassWatch watch;
  const WindowTitle::Clock::time_point start{};
  WindowTitle title(watch, start);
  runtime::PassReport pass;
  pass.pass = 10;
  watch.PassComposed(pass, NoDisplay());
  EXPECT_EQ(title.At(start + 500ms), "mazewalk - press a key to start");
  pass.pass = 40;
  pass.move = 1;
  watch.PassComposed(pass, NoDisplay());
  EXPECT_EQ(title.At(start + 1s), "mazewalk - 40 passes/s");
  title.Announce("saved a.png", start + 1s);
  // The notice was announced at 1 s, so at 2.9 s it has 0.1 s left.
  EXPECT_EQ(title.At(start + 2900ms), "mazewalk - saved a.png");
  pass.pass = 75;
  watch.PassComposed(pass, NoDisplay());
  EXPECT_EQ(title.At(start + 3900ms), "mazewalk - 35 passes/s");
  watch.WaitsForKeystroke(NoDisplay());
  EXPECT_EQ(title.At(start + 4s), "mazewalk - press a key to leave");
}

}  // namespace
}  // namespace host
