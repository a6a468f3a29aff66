/*
 * Checks the text laid over the picture: the opening key list, the last-key prompt, a playback's
 * list and timeline, and short notices. Time is passed in as plain time points, so the tests jump
 * straight to the moments where something starts to fade or is gone. A hint is an optional value
 * holding lines, a place and an opacity; no value means that nothing is drawn. Expected times are
 * built from the constants of the code under test, so changing a duration mostly leaves the tests
 * as they are.
 */
#include "host/window/private/hints.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

using namespace std::chrono_literals;
using Clock = Hints::Clock;
using ::testing::HasSubstr;

// Joins the lines with a newline after each, so a whole box compares as one string. No hint gives
// an empty string.
std::string Text(const std::optional<Hint>& hint) {
  std::string text;
  if (!hint) return text;
  for (const std::string& line : hint->lines) text += line + "\n";
  return text;
}

TEST(HintsTest, TheKeysShowUntilTheFirstKeyThenFade) {
  const Clock::time_point start{};
  Hints hints(start);
  // By default W A S D walk, no controller is connected and nothing is being played, as the
  // expected text shows.
  const HintState state;
  // Ten seconds without a key do not dim the list: it waits for a key, not for a time.
  const std::optional<Hint> shown = hints.At(state, start + 10s);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->place, HintPlace::Middle);
  EXPECT_EQ(shown->opacity, 1.0);
  EXPECT_EQ(Text(shown),
            "press a key to start\n"
            "\n"
            "arrows or W A S D   walk and turn\n"
            "Escape              end the walk\n"
            "F12                 screenshot\n"
            "Alt+Enter           full screen\n"
            "F10                 window size\n"
            "F11                 scaling\n");
  hints.Typed(start + 20s);
  hints.Typed(start + 20s + 100ms);  // only the first key counts
  EXPECT_EQ(hints.At(state, start + 20s)->opacity, 1.0);
  // The fade runs evenly from the first key, so a quarter of kFade leaves 0.75. Had the second key
  // restarted it, the opacity would still be higher here.
  EXPECT_DOUBLE_EQ(hints.At(state, start + 20s + Hints::kFade / 4)->opacity, 0.75);
  // At the very end of the fade the hint is gone altogether, not returned with an opacity of 0.
  EXPECT_EQ(hints.At(state, start + 20s + Hints::kFade), std::nullopt);
  EXPECT_EQ(hints.At(state, start + 60s), std::nullopt);
}

TEST(HintsTest, SayWhatWalksWithoutWasdAndWithAController) {
  const Clock::time_point start{};
  const Hints hints(start);
  HintState state;
  state.wasd = false;
  state.controllerConnected = true;
  // The controller's lines stand between the keys that walk and the window's own keys, and the
  // descriptions stay in one column.
  EXPECT_EQ(Text(hints.At(state, start)),
            "press a key to start\n"
            "\n"
            "arrows              walk and turn\n"
            "Escape              end the walk\n"
            "d-pad or stick      walk and turn\n"
            "Start or B          end the walk\n"
            "F12                 screenshot\n"
            "Alt+Enter           full screen\n"
            "F10                 window size\n"
            "F11                 scaling\n");
}

TEST(HintsTest, AtTheEndTheyAskForTheLastKeyBesideTheRate) {
  const Clock::time_point start{};
  Hints hints(start);
  hints.Typed(start + 1s);
  HintState state;
  state.waitsForKey = true;
  // The key list has long faded after the key at 1 s; the prompt shows at full opacity all the
  // same, since it depends on the state and not on that fade.
  EXPECT_EQ(hints.At(state, start + 30s),
            (Hint{{"press a key to leave"}, HintPlace::BesideTheRate, 1.0}));
}

TEST(HintsTest, APlaybackSaysWhatPlaysForAMomentAndTakesNoLastKey) {
  const Clock::time_point start{};
  const Hints hints(start);
  HintState state;
  // The name has 42 characters; its first 27 and three dots are shown, 30 in all, which keeps the
  // box narrow.
  state.playing = "a-rather-long-name-of-a-recorded-walk.keys";
  const std::optional<Hint> shown = hints.At(state, start + 1s);
  EXPECT_EQ(Text(shown),
            "playing a-rather-long-name-of-a-rec...\n"
            "\n"
            "Escape              end the playback\n"
            "F12                 screenshot\n"
            "Alt+Enter           full screen\n"
            "F10                 window size\n"
            "F11                 scaling\n");
  EXPECT_EQ(shown->opacity, 1.0);
  // No key was typed: a playback's list starts its fade by itself once kPlaybackShown is over.
  EXPECT_DOUBLE_EQ(hints.At(state, start + Hints::kPlaybackShown + Hints::kFade / 2)->opacity, 0.5);
  EXPECT_EQ(hints.At(state, start + Hints::kPlaybackShown + Hints::kFade), std::nullopt);
  // A playback has no one to ask for a key, so waiting for one brings up no prompt.
  state.waitsForKey = true;
  EXPECT_EQ(hints.At(state, start + 60s), std::nullopt);
}

// A recording played from a file can be watched: its keys come after Escape's.
TEST(HintsTest, AWatchablePlaybackListsTheWatchsKeys) {
  const Clock::time_point start{};
  const Hints hints(start);
  HintState state;
  state.playing = "tour.keys";
  state.watchable = true;
  EXPECT_EQ(Text(hints.At(state, start + 1s)),
            "playing tour.keys\n"
            "\n"
            "Escape              end the playback\n"
            "Space               pause, play\n"
            ", and .             a pass back, on\n"
            "- and +             slower, faster\n"
            "Left, Right         3 s back, on\n"
            "Down, Up            10 s back, on\n"
            "Home, End           first, last pass\n"
            "Enter               take over the walk\n"
            "F12                 screenshot\n"
            "Alt+Enter           full screen\n"
            "F10                 window size\n"
            "F11                 scaling\n");
  // With a controller, its buttons follow the keys: only Start and B where it cannot be watched.
  state.controllerConnected = true;
  EXPECT_THAT(Text(hints.At(state, start + 1s)),
              HasSubstr("Enter               take over the walk\n"
                        "Start or B          end the playback\n"
                        "A, d-pad            pause, seek\n"
                        "LB and RB, Y        step, take over\n"
                        "F12                 screenshot\n"));
  // The expected lines follow one another directly, so this also shows that the pause, seek and
  // step buttons are gone along with the watch's keys.
  state.watchable = false;
  EXPECT_THAT(Text(hints.At(state, start + 1s)), HasSubstr("Escape              end the playback\n"
                                                           "Start or B          end the playback\n"
                                                           "F12                 screenshot\n"));
}

// Paused, the timeline stays; playing, it shows after a control, then fades.
TEST(TimelineTest, StaysWhilePausedAndFadesAfterAControlWhilePlaying) {
  const Clock::time_point controlled{};
  // In order: the pass (counted from 1), the number of passes, the seconds gone, the seconds in
  // all, the speed, and whether it is paused. With 35 passes a second, the last of 499 lies at 498
  // / 35 s.
  WatchTimeline timeline{1, 499, 0, 498 / 35.0, 1.0, true};
  // A minute after the last control, a paused timeline has not dimmed at all.
  EXPECT_EQ(TimelineAt(timeline, controlled, controlled + 60s)->opacity, 1.0);
  timeline.paused = false;
  const std::optional<Hint> shown = TimelineAt(timeline, controlled, controlled + 1s);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->place, HintPlace::Bottom);
  EXPECT_EQ(shown->lines, TimelineLines(timeline));
  // The time counts from the last control: full for kTimelineShown, then the same kFade as the
  // hints.
  EXPECT_DOUBLE_EQ(
      TimelineAt(timeline, controlled, controlled + kTimelineShown + Hints::kFade / 2)->opacity,
      0.5);
  EXPECT_EQ(TimelineAt(timeline, controlled, controlled + kTimelineShown + Hints::kFade),
            std::nullopt);
}

// Each notice stands for its time and then fades; a newer one of the same kind replaces the
// older, screenshots stack, and the oldest goes when there are too many. The box fades with
// the newest.
TEST(NoticesTest, StandInTurnAndFadeWithTheNewest) {
  const Clock::time_point start{};
  Notices notices;
  EXPECT_EQ(notices.At(start), std::nullopt);
  notices.Say(NoticeOf::Scaling, {"scaling: nearest"}, start);
  notices.Say(NoticeOf::Screenshot, {"saved one.png", "and one-1280x960.png"}, start + 1s);
  // Replaces the notice from the start and joins the end of the list, so it is drawn below the
  // screenshot that came before it.
  notices.Say(NoticeOf::Scaling, {"scaling: integer"}, start + 2s);
  EXPECT_EQ(
      notices.At(start + 2s),
      (Hint{
          {"saved one.png", "and one-1280x960.png", "scaling: integer"}, HintPlace::Bottom, 1.0}));
  // The screenshot's time is over and its fade too; the scaling is half faded.
  const Clock::time_point later = start + 2s + Notices::kShown + Hints::kFade / 2;
  EXPECT_EQ(notices.At(later), (Hint{{"scaling: integer"}, HintPlace::Bottom, 0.5}));
  EXPECT_EQ(notices.At(start + 2s + Notices::kShown + Hints::kFade), std::nullopt);

  // Three notices are left of these six. The fourth screenshot pushes out a, "full screen" pushes
  // out b, and "in a window" takes the place of "full screen", so c stays.
  for (const char* name : {"a", "b", "c", "d"})
    notices.Say(NoticeOf::Screenshot, {name}, start + 10s);
  notices.Say(NoticeOf::Fullscreen, {"full screen"}, start + 11s);
  notices.Say(NoticeOf::Fullscreen, {"in a window"}, start + 12s);
  EXPECT_EQ(Text(notices.At(start + 12s)), "c\nd\nin a window\n");
  // The older notices' fade does not dim the box while a newer one stands.
  EXPECT_EQ(notices.At(start + 10s + Notices::kShown + Hints::kFade / 2)->opacity, 1.0);
}

// The timeline at the first pass, part way, at the last, past an hour, and at each kind of
// speed; every character one the font draws (it has the printable ones only: any other would
// show as an empty box).
TEST(TimelineTest, SaysTheStateThePassTheTimeAndFillsTheBar) {
  // The bar is always kTimelineCells wide, so filled must not be larger than that: the rest is
  // found by subtraction.
  const auto bar = [](std::size_t filled) {
    return std::string(filled, '#') + std::string(kTimelineCells - filled, '-');
  };
  // Tenths of a second are cut off, not rounded: 199999 / 35 is 5714.257 s, shown as 1:35:14.2,
  // and 2 / 35 is 0.057 s, shown as 0:00.0. The bar measures from the first pass to the last, so
  // pass 250 of 499 is 249 steps out of 498, half of it. "paused" takes two spaces after it to
  // keep the speed in the column it has after "playing". No speed at all reads "unpaced".
  const struct {
    WatchTimeline timeline;
    std::vector<std::string> lines;
  } cases[] = {
      {{1, 499, 0, 498 / 35.0, 1.0, false},
       {"playing 1x", "pass 1 of 499  0:00.0 of 0:14.2", bar(0)}},
      {{250, 499, 249 / 35.0, 498 / 35.0, 0.25, true},
       {"paused  1/4x", "pass 250 of 499  0:07.1 of 0:14.2", bar(16)}},
      {{499, 499, 498 / 35.0, 498 / 35.0, 0.5, true},
       {"paused  1/2x", "pass 499 of 499  0:14.2 of 0:14.2", bar(kTimelineCells)}},
      {{126001, 200000, 3600.0, 199999 / 35.0, 16.0, false},
       {"playing 16x", "pass 126001 of 200000  1:00:00.0 of 1:35:14.2", bar(20)}},
      {{2, 3, 1 / 35.0, 2 / 35.0, std::nullopt, false},
       {"playing unpaced", "pass 2 of 3  0:00.0 of 0:00.0", bar(16)}},
  };
  for (const auto& test : cases) {
    const std::vector<std::string> lines = TimelineLines(test.timeline);
    EXPECT_EQ(lines, test.lines) << test.timeline.pass;
    for (const std::string& line : lines) {
      for (const char character : line) {
        // Through unsigned char, so that a byte above 127 is reported by its own value and not as
        // a negative number.
        EXPECT_TRUE(character >= ' ' && character <= '~')
            << "no glyph for " << static_cast<int>(static_cast<unsigned char>(character));
      }
    }
  }
}

}  // namespace
}  // namespace host
