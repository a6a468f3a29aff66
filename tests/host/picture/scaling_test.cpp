/*
 * Checks where the picture lands in an output and how its pixels are enlarged. Tables of expected
 * numbers cover the layout and the default window, each case going through one call whose result
 * is compared whole. The sharp step is checked by properties over many sizes instead: SpansOf asks
 * SharpSample for each device pixel along one axis and sorts the answers into counts per source
 * pixel, which the SharpSampleTest tests then judge.
 */
#include "host/picture/scaling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_names.h"

namespace host {
namespace {

// Larger than either side of the enlargements expected below, so it cuts nothing; the case with
// 2048 is the one where the limit shows.
constexpr int kNoTextureLimit = 16384;

struct LayoutCase {
  Scaling scaling;
  PixelSize output;
  int largestTexture;
  ScreenLayout expected;
};

// Cases that share an output size are told apart by their scaling, as 1100x500 is under all three.
std::string Describe(const LayoutCase& c) {
  return std::string(NameOf(c.scaling)) + " " + std::to_string(c.output.width) + "x" +
         std::to_string(c.output.height) +
         (c.largestTexture == kNoTextureLimit ? "" : " limit " + std::to_string(c.largestTexture));
}

class ScreenLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ScreenLayoutTest, PlacesThePictureAndItsEnlargement) {
  const LayoutCase& c = GetParam();
  EXPECT_EQ(LayOutScreen(c.scaling, c.output, c.largestTexture), c.expected);
}

// In 1100x500 the height decides: 500 * 4 / 3 rounds to 667, and half of the 433 left over puts
// the picture at 216. Reaching 667x500 takes 3 times 320 and 3 times 200, hence 960x600. In
// 3840x2160 the factors would be 9 and 11, but 2048 holds only 6 * 320 = 1920 and 10 * 200 = 2000.
// For Integer at 1100x500, 3 across by 2 down would fit but is wider than 5:4, so 2 by 2 gives
// 640x400.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenLayoutTest,
    ::testing::Values(
        // Sharp enlarges by the whole factors that reach the 4:3 picture, then shrinks once.
        LayoutCase{Scaling::Sharp, {1280, 960}, kNoTextureLimit, {{0, 0, 1280, 960}, {1280, 1000}}},
        LayoutCase{Scaling::Sharp, {960, 720}, kNoTextureLimit, {{0, 0, 960, 720}, {960, 800}}},
        LayoutCase{Scaling::Sharp, {1100, 500}, kNoTextureLimit, {{216, 0, 667, 500}, {960, 600}}},
        LayoutCase{
            Scaling::Sharp, {1600, 1200}, kNoTextureLimit, {{0, 0, 1600, 1200}, {1600, 1200}}},
        LayoutCase{Scaling::Sharp, {3840, 2160}, 2048, {{480, 0, 2880, 2160}, {1920, 2000}}},
        // Nearest: the same 4:3 picture straight from the screen, letterboxed either way.
        LayoutCase{
            Scaling::Nearest, {1100, 500}, kNoTextureLimit, {{216, 0, 667, 500}, {320, 200}}},
        LayoutCase{Scaling::Nearest, {800, 900}, kNoTextureLimit, {{0, 150, 800, 600}, {320, 200}}},
        // Integer: whole factors across and down, the shape nearest 5:6 within 5:4.
        LayoutCase{Scaling::Integer, {960, 720}, kNoTextureLimit, {{0, 60, 960, 600}, {320, 200}}},
        LayoutCase{
            Scaling::Integer, {1280, 1024}, kNoTextureLimit, {{0, 12, 1280, 1000}, {320, 200}}},
        LayoutCase{
            Scaling::Integer, {1100, 500}, kNoTextureLimit, {{230, 50, 640, 400}, {320, 200}}},
        LayoutCase{
            Scaling::Integer, {1600, 1200}, kNoTextureLimit, {{0, 0, 1600, 1200}, {320, 200}}},
        LayoutCase{
            Scaling::Integer, {700, 1200}, kNoTextureLimit, {{30, 300, 640, 600}, {320, 200}}},
        LayoutCase{Scaling::Integer, {320, 240}, kNoTextureLimit, {{0, 20, 320, 200}, {320, 200}}}),
    testing_support::NameEachCaseBy(Describe));

struct WindowCase {
  std::optional<PixelSize> usable;
  PixelSize expected;
};

class DefaultWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(DefaultWindowTest, IsTheLargestWholeMultipleThatFits) {
  EXPECT_EQ(DefaultWindow(GetParam().usable), GetParam().expected);
}

// The multiples are of 320x240, and the tighter side decides: 2560x1400 has room for 8 across but
// 5 down, which gives 1600x1200. With no known usable size the window is 640x480.
INSTANTIATE_TEST_SUITE_P(Cases, DefaultWindowTest,
                         ::testing::Values(WindowCase{std::nullopt, {640, 480}},
                                           WindowCase{{{2560, 1400}}, {1600, 1200}},
                                           WindowCase{{{1920, 1040}}, {1280, 960}},
                                           WindowCase{{{1280, 1024}}, {1280, 960}},
                                           WindowCase{{{1366, 728}}, {960, 720}},
                                           WindowCase{{{800, 600}}, {640, 480}}),
                         testing_support::NameEachCaseBy([](const WindowCase& c) {
                           return c.usable ? std::to_string(c.usable->width) + "x" +
                                                 std::to_string(c.usable->height)
                                           : std::string("unknown");
                         }));

TEST(ScalingTest, NamesRoundTrip) {
  for (const Scaling scaling : {Scaling::Sharp, Scaling::Nearest, Scaling::Integer})
    EXPECT_EQ(ScalingNamed(NameOf(scaling)), scaling);
  // An unknown name gives no value; it does not fall back to one of the three.
  EXPECT_EQ(ScalingNamed("bilinear"), std::nullopt);
}

// What one source pixel becomes on an axis of the sharp step: the device pixels that show it
// alone, and the blended pixels shared with the next one.
struct Spans {
  std::vector<int> pure;
  std::vector<int> blendedAfter;
};

Spans SpansOf(int source, int output) {
  Spans spans{std::vector<int>(static_cast<std::size_t>(source)),
              std::vector<int>(static_cast<std::size_t>(source))};
  int previous = 0;
  for (int index = 0; index < output; ++index) {
    const LinearSample sample = SharpSample(index, source, output);
    // Walking along the output must not step back in the source, or the picture would be folded.
    EXPECT_GE(sample.first, previous) << output << " " << index;
    // A blend may reach the next source pixel and no further; second equals first where there is
    // nothing to blend with.
    EXPECT_TRUE(sample.second == sample.first || sample.second == sample.first + 1);
    previous = sample.first;
    const auto at = static_cast<std::size_t>(sample.first);
    // Weight 0 leaves the second pixel without a share, so the device pixel counts as pure. Any
    // other weight is charged to the boundary after the first pixel.
    if (sample.weight == 0) {
      ++spans.pure[at];
    } else {
      ++spans.blendedAfter[at];
    }
  }
  return spans;
}

class SharpSampleTest : public ::testing::TestWithParam<int> {};

// The property that makes sharp scaling even: every source pixel keeps its whole-pixel core,
// the cores differ by at most one device pixel, and at most one device pixel is blended on each
// boundary.
TEST_P(SharpSampleTest, BlendsAtMostOnePixelOnEachBoundary) {
  const int source = GetParam();
  for (int output = 2 * source; output <= 8 * source; ++output) {
    const Spans spans = SpansOf(source, output);
    const auto [fewest, most] = std::minmax_element(spans.pure.begin(), spans.pure.end());
    // Integer division gives the whole part of the factor, and a boundary may cost a source pixel
    // one of those: 740 over 320 gives 2, so at least 1 pure pixel must remain.
    EXPECT_GE(*fewest, output / source - 1) << output;
    EXPECT_LE(*most - *fewest, 1) << output;
    // ASSERT ends the test at the first bad boundary, while the EXPECT checks above let the
    // remaining sizes run.
    for (const int blended : spans.blendedAfter) ASSERT_LE(blended, 1) << output;
  }
}

TEST_P(SharpSampleTest, WholeMultiplesAreExact) {
  const int source = GetParam();
  // Factor 1 belongs here too: each device pixel is then exactly one source pixel.
  for (int factor = 1; factor <= 6; ++factor) {
    const Spans spans = SpansOf(source, source * factor);
    for (int pure : spans.pure) EXPECT_EQ(pure, factor);
    for (int blended : spans.blendedAfter) EXPECT_EQ(blended, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(ScreenSides, SharpSampleTest, ::testing::Values(200, 320),
                         testing_support::NameEachCaseBy([](int side) {
                           return std::to_string(side) + " pixels";
                         }));

}  // namespace
}  // namespace host
