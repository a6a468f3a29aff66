/*
 * Checks five 32 by 32 textures of the atlas: three computed patterns and two plasmas. The fixture
 * builds the whole atlas from a fresh random sequence, so fixed texels, sums and the final random
 * state pin both the pictures and the number of draws. The plasma tests build one texture
 * directly, either from a fresh sequence or from an array of chosen draws, where 0.5 means no
 * displacement, to show what a single draw does.
 */
#include "world/texture_atlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>

#include "runtime/numeric.h"

namespace {

using world::TextureIndex;

constexpr int kXor = static_cast<int>(TextureIndex::XorTexture);
constexpr int kRing = static_cast<int>(TextureIndex::RingTexture);
constexpr int kInvertedRing = static_cast<int>(TextureIndex::InvertedRingTexture);
constexpr int kPlasmaA = static_cast<int>(TextureIndex::PlasmaTextureA);
constexpr int kPlasmaB = static_cast<int>(TextureIndex::PlasmaTextureB);
constexpr std::int16_t kPlasmaT = kPlasmaA;

struct TexelCase {
  int i;
  int j;
  int expected;
};

std::span<const std::int16_t> TextureOf(const world::TextureAtlas& atlas, int t) {
  constexpr std::size_t texelsPerTexture = world::kTextureSize * world::kTextureSize;
  return std::span(atlas.texels)
      .subspan(static_cast<std::size_t>(t) * texelsPerTexture, texelsPerTexture);
}

int SumOf(std::span<const std::int16_t> texture) {
  // The int 0 makes accumulate add in int: plasma A's sum of 35716 would not fit the texels' 16
  // bits.
  return std::accumulate(texture.begin(), texture.end(), 0);
}

std::array<float, world::kPlasmaDraws> EveryDraw(float draw) {
  std::array<float, world::kPlasmaDraws> draws;
  draws.fill(draw);
  return draws;
}

class BuiltAtlasTest : public testing::Test {
 protected:
  BuiltAtlasTest() { world::BuildTextureAtlas(atlas_, random_); }

  world::TextureAtlas atlas_;
  runtime::RandomSequence random_;
};

TEST_F(BuiltAtlasTest, PatternsAreXorAndRingsCentredOnTexelSixteen) {
  // Ring texels are the rounded distance from (16, 16): (0, 0) is 22.63 away, hence 23, and (20,
  // 19) exactly 5. The inverted ring is 16 minus that, so its corner is -7 and texels have to be
  // signed.
  const struct {
    int t;
    TexelCase texel;
  } cases[] = {
      {kXor, {0, 31, 31}},           {kXor, {5, 9, 12}},
      {kXor, {17, 17, 0}},           {kRing, {16, 16, 0}},
      {kRing, {0, 0, 23}},           {kRing, {17, 17, 1}},
      {kRing, {20, 19, 5}},          {kRing, {31, 31, 21}},
      {kInvertedRing, {16, 16, 16}}, {kInvertedRing, {0, 0, -7}},
      {kInvertedRing, {20, 19, 11}},
  };
  for (const auto& [t, texel] : cases) {
    EXPECT_EQ(atlas_.Texel(texel.i, texel.j, t), texel.expected)
        << "texel (" << texel.i << ", " << texel.j << ", " << t << ")";
  }
  // No distance lies near a half-integer, so both rings round the same root.
  for (int i = 0; i < world::kTextureSize; ++i) {
    for (int j = 0; j < world::kTextureSize; ++j) {
      EXPECT_EQ(atlas_.Texel(i, j, kRing) + atlas_.Texel(i, j, kInvertedRing), 16);
    }
  }
}

TEST_F(BuiltAtlasTest, PlasmasComeFromTheFixedSequenceAndTakeAllItsDraws) {
  // The listed texels are the seed at (0, 0), the three points of the first level and three of the
  // second; sum, lowest and highest cover the texels in between.
  const struct {
    int t;
    std::array<TexelCase, 7> texels;
    int sum;
    int lowest;
    int highest;
  } plasmas[] = {
      {kPlasmaA,
       {{{0, 0, 32}, {16, 0, 39}, {0, 16, 33}, {16, 16, 35}, {8, 0, 32}, {0, 8, 29}, {8, 8, 38}}},
       35716,
       25,
       44},
      {kPlasmaB,
       {{{0, 0, 32}, {16, 0, 24}, {0, 16, 33}, {16, 16, 27}, {8, 0, 23}, {0, 8, 28}, {8, 8, 24}}},
       28570,
       19,
       37},
  };
  for (const auto& plasma : plasmas) {
    for (const TexelCase& texel : plasma.texels) {
      EXPECT_EQ(atlas_.Texel(texel.i, texel.j, plasma.t), texel.expected)
          << "texel (" << texel.i << ", " << texel.j << ", " << plasma.t << ")";
    }
    const auto texture = TextureOf(atlas_, plasma.t);
    EXPECT_EQ(SumOf(texture), plasma.sum) << "texture " << plasma.t;
    EXPECT_EQ(*std::min_element(texture.begin(), texture.end()), plasma.lowest);
    EXPECT_EQ(*std::max_element(texture.begin(), texture.end()), plasma.highest);
  }
  // Each plasma draws once for every texel but the seed, 1023 times, and the three patterns draw
  // nothing. A draw more or less would change this state.
  EXPECT_EQ(random_.RandomState(), 5583574u);  // the state after draw 2046
}

TEST(PlasmaTest, EveryDrawAHalfLeavesEveryTexelAtTheSeed) {
  world::TextureAtlas atlas;
  world::BuildPlasma(atlas, kPlasmaT, EveryDraw(0.5f));
  const auto texture = TextureOf(atlas, kPlasmaT);
  EXPECT_TRUE(std::all_of(texture.begin(), texture.end(), [](std::int16_t t) { return t == 32; }));
}

// The first level can move a texel by 16 from the seed 32, and the bounds fit a reach that halves
// over five levels: 16 + 8 + 4 + 2 + 1 = 31, hence 1 and 63. The seed itself stays 32 and is the
// other bound in both cases. The second draw is the largest float below 1.
TEST(PlasmaTest, ExtremeDrawsStayWithinOneToSixtyThree) {
  const struct {
    float draw;
    int lowest;
    int highest;
  } cases[] = {{0.0f, 1, 32}, {1.0f - 0x1p-24f, 32, 63}};
  for (const auto& c : cases) {
    world::TextureAtlas atlas;
    world::BuildPlasma(atlas, kPlasmaT, EveryDraw(c.draw));
    const auto texture = TextureOf(atlas, kPlasmaT);
    EXPECT_EQ(*std::min_element(texture.begin(), texture.end()), c.lowest) << c.draw;
    EXPECT_EQ(*std::max_element(texture.begin(), texture.end()), c.highest) << c.draw;
  }
}

// With the seed at every corner a texel becomes (64 + (draw - 0.5) * 64) / 2: 0.25 gives 24 and
// 0.90625 gives 45. A centre averaged from the new midpoints would be 41, so it must come from the
// corners.
TEST(PlasmaTest, FirstLevelDisplacesTheMidpointsAndTheCentreInThatOrder) {
  auto draws = EveryDraw(0.5f);
  draws[0] = 0.25f;
  draws[1] = 0.5f;
  draws[2] = 0.90625f;
  world::TextureAtlas atlas;
  world::BuildPlasma(atlas, kPlasmaT, draws);
  EXPECT_EQ(atlas.Texel(16, 0, kPlasmaT), 24);
  EXPECT_EQ(atlas.Texel(0, 16, kPlasmaT), 32);
  EXPECT_EQ(atlas.Texel(16, 16, kPlasmaT), 45);
}

TEST(PlasmaTest, AHalfwayDisplacementRoundsToEven) {
  auto draws = EveryDraw(0.5f);
  draws[0] = 0.515625f;  // (64 + 1) / 2 = 32.5
  world::TextureAtlas atlas;
  world::BuildPlasma(atlas, kPlasmaT, draws);
  EXPECT_EQ(atlas.Texel(16, 0, kPlasmaT), 32);
}

// Each texel is written once from texels of earlier levels, so what the texture held before
// does not matter, and no other texture is touched.
TEST(PlasmaTest, WritesEveryTexelOfItsTextureAndNothingElse) {
  runtime::RandomSequence cleanRandom;
  world::TextureAtlas clean;
  world::BuildPlasma(clean, kPlasmaT, cleanRandom);

  runtime::RandomSequence random;
  world::TextureAtlas dirty;
  // No plasma texel can be -999, so one left unwritten, or computed from the old contents, would
  // differ from the clean build. Both builds start from a fresh sequence and so get the same
  // draws.
  dirty.texels.fill(-999);
  world::BuildPlasma(dirty, kPlasmaT, random);
  EXPECT_TRUE(std::ranges::equal(TextureOf(dirty, kPlasmaT), TextureOf(clean, kPlasmaT)));
  for (const int t : {kXor, kRing, kInvertedRing, kPlasmaB}) {
    const auto other = TextureOf(dirty, t);
    EXPECT_TRUE(std::all_of(other.begin(), other.end(), [](std::int16_t v) { return v == -999; }))
        << "texture " << t;
  }
  EXPECT_EQ(random.RandomState(), 16575041u);  // the state after draw 1023
}

}  // namespace
