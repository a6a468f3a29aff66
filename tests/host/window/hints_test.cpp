#include "host/window/private/hints.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

using namespace std::chrono_literals;
using Clock = Hints::Clock;

std::string Text(const std::optional<Hint>& hint) {
  std::string text;
  if (!hint) return text;
  for (const std::string& line : hint->lines) text += line + "\n";
  return text;
}

TEST(HintsTest, TheKeysShowUntilTheFirstKeyThenFade) {
  const Clock::time_point start{};
  Hints hints(start);
  const HintState state;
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
            "Alt+Enter           full screen\n");
  hints.Typed(start + 20s);
  hints.Typed(start + 20s + 100ms);  // only the first key counts
  EXPECT_EQ(hints.At(state, start + 20s)->opacity, 1.0);
  EXPECT_DOUBLE_EQ(hints.At(state, start + 20s + Hints::kFade / 4)->opacity, 0.75);
  EXPECT_EQ(hints.At(state, start + 20s + Hints::kFade), std::nullopt);
  EXPECT_EQ(hints.At(state, start + 60s), std::nullopt);
}

TEST(HintsTest, SayWhatWalksWithoutWasdAndWithAController) {
  const Clock::time_point start{};
  const Hints hints(start);
  HintState state;
  state.wasd = false;
  state.controllerConnected = true;
  EXPECT_EQ(Text(hints.At(state, start)),
            "press a key to start\n"
            "\n"
            "arrows              walk and turn\n"
            "Escape              end the walk\n"
            "d-pad or stick      walk and turn\n"
            "Start or B          end the walk\n"
            "F12                 screenshot\n"
            "Alt+Enter           full screen\n");
}

TEST(HintsTest, AtTheEndTheyAskForTheLastKeyBesideTheRate) {
  const Clock::time_point start{};
  Hints hints(start);
  hints.Typed(start + 1s);
  HintState state;
  state.waitsForKey = true;
  EXPECT_EQ(hints.At(state, start + 30s),
            (Hint{{"press a key to leave"}, HintPlace::BesideTheRate, 1.0}));
}

TEST(HintsTest, APlaybackSaysWhatPlaysForAMomentAndTakesNoLastKey) {
  const Clock::time_point start{};
  const Hints hints(start);
  HintState state;
  state.playing = "a-rather-long-name-of-a-recorded-walk.keys";
  const std::optional<Hint> shown = hints.At(state, start + 1s);
  EXPECT_EQ(Text(shown),
            "playing a-rather-long-name-of-a-rec...\n"
            "\n"
            "Escape              end the playback\n"
            "F12                 screenshot\n"
            "Alt+Enter           full screen\n");
  EXPECT_EQ(shown->opacity, 1.0);
  EXPECT_DOUBLE_EQ(hints.At(state, start + Hints::kPlaybackShown + Hints::kFade / 2)->opacity, 0.5);
  EXPECT_EQ(hints.At(state, start + Hints::kPlaybackShown + Hints::kFade), std::nullopt);
  state.waitsForKey = true;
  EXPECT_EQ(hints.At(state, start + 60s), std::nullopt);
}

}  // namespace
}  // namespace host
