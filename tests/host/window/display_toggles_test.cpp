/*
 * Pins what the window's display keys lead to: the order of the scaling modes and their notices,
 * the window sizes on offer for a display, and the size that follows a given one. They are called
 * as free functions on plain values, so no window is opened.
 */
#include "host/window/private/display_toggles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace host {
namespace {

using ::testing::ElementsAre;

TEST(DisplayTogglesTest, F11GoesThroughEveryWayOfScalingInTurn) {
  Scaling scaling = Scaling::Sharp;
  std::vector<std::string> seen;
  // There are three modes, so the fourth press must bring back what the first one showed.
  for (int press = 0; press < 4; ++press) {
    scaling = NextScaling(scaling);
    seen.push_back(ScalingNotice(scaling));
  }
  EXPECT_THAT(seen, ElementsAre("scaling: nearest", "scaling: integer", "scaling: sharp",
                                "scaling: nearest"));
}

TEST(DisplayTogglesTest, TheWindowStepsThroughTheMultiplesThatFit) {
  EXPECT_THAT(WindowSteps(PixelSize{1280, 1024}),
              ElementsAre(PixelSize{320, 240}, PixelSize{640, 480}, PixelSize{960, 720},
                          PixelSize{1280, 960}));
  // Four times 320x240 is 1280x960, whose 960 rows do not fit in 728, so three is the last
  // multiple here.
  EXPECT_THAT(WindowSteps(PixelSize{1366, 728}),
              ElementsAre(PixelSize{320, 240}, PixelSize{640, 480}, PixelSize{960, 720}));
  // Unknown or small displays still get the default window's twice.
  for (const std::optional<PixelSize> usable : {std::optional<PixelSize>{}, {{600, 400}}}) {
    EXPECT_THAT(WindowSteps(usable), ElementsAre(PixelSize{320, 240}, PixelSize{640, 480}));
  }
}

TEST(DisplayTogglesTest, F10TakesTheNextLargerStepAndThenTheSmallest) {
  const PixelSize usable{1366, 728};
  struct Case {
    PixelSize current;
    PixelSize next;
  };
  // The next step is the first that is larger in width or in height: 1100x500 passes over 640x480
  // and takes 960x720, since 720 is above 500. With none larger it wraps to the smallest.
  for (const Case& c : {
           Case{{320, 240}, {640, 480}}, Case{{640, 480}, {960, 720}}, Case{{960, 720}, {320, 240}},
           Case{{1100, 500}, {960, 720}},  // between steps, or of another shape
           Case{{500, 700}, {640, 480}}, Case{{1900, 1000}, {320, 240}},  // larger than any step
       }) {
    EXPECT_EQ(NextWindowSize(c.current, usable), c.next)
        << c.current.width << "x" << c.current.height;
  }
  EXPECT_EQ(WindowSizeNotice({960, 720}), "window 960x720");
}

}  // namespace
}  // namespace host
