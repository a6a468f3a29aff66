// The fast cast against the reference on adversarial viewers (random_inputs.h): on cell
// boundaries and as close to walls as the motion lets them come, facing along the axes (ray
// components of zero, tiny or +-0.0001), with eye heights of every size. Every field of every
// column must agree, for each vector unit's kernels and through the renderer on several
// threads.
#include "render/private/fast_caster.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>

#include "render/private/cast_kernels.h"
#include "render/private/fast_cast_steps.h"
#include "render/private/fast_composer.h"
#include "render/private/kernels.h"
#include "render/private/ray_caster.h"
#include "render/renderer.h"
#include "runtime/numeric.h"
#include "tests/render/maze_fixture.h"
#include "tests/render/random_inputs.h"
#include "tests/render/vector_units.h"
#include "tests/support/test_names.h"
#include "world/texture_atlas.h"
#include "world/world_map.h"

namespace {

using motion::Viewer;
using runtime::Real;

bool SameBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

std::string ColumnDifference(const render::ColumnBuffers& fast,
                             const render::ColumnBuffers& reference, int col) {
  const auto c = static_cast<std::size_t>(col);
  if (fast.wallTop[c] == reference.wallTop[c] && fast.wallBottom[c] == reference.wallBottom[c] &&
      fast.texU[c] == reference.texU[c] && fast.wallTexture[c] == reference.wallTexture[c] &&
      SameBits(fast.rayX[c], reference.rayX[c]) && SameBits(fast.rayY[c], reference.rayY[c])) {
    return "";
  }
  std::ostringstream text;
  text << "column " << col << ": fast " << fast.wallTop[c] << " " << fast.wallBottom[c] << " "
       << fast.texU[c] << " " << fast.wallTexture[c] << " " << fast.rayX[c] << " " << fast.rayY[c]
       << ", reference " << reference.wallTop[c] << " " << reference.wallBottom[c] << " "
       << reference.texU[c] << " " << reference.wallTexture[c] << " " << reference.rayX[c] << " "
       << reference.rayY[c];
  return text.str();
}

std::string DescribeViewer(const Viewer& viewer) {
  std::ostringstream text;
  text.precision(9);
  text << "x " << viewer.x << ", y " << viewer.y << ", angle " << viewer.angle << ", bobHeight "
       << viewer.bobHeight;
  return text.str();
}

// A cast kernel test runs once per vector unit, skipped where the unit is absent.
class FastCastKernelTest : public ::testing::TestWithParam<render::VectorUnit> {
 protected:
  void SetUp() override { vector_units::SkipWithout(GetParam()); }
  const render::Kernels kernels_ = render::KernelsFor(GetParam());
};

// The fast steps alone, by each unit's kernels: every column they keep agrees with the
// reference, and the guards send only a small share of the columns back to it.
TEST_P(FastCastKernelTest, ColumnsAgreeWithTheReferenceOnAdversarialViewers) {
  ASSERT_EQ(kernels_.unit, GetParam());
  const world::WorldMap map = maze_fixture::BuiltInMaze();
  random_inputs::Source source(17);
  int columns = 0;
  int leftToTheReference = 0;
  for (int cast = 0; cast < 3000; ++cast) {
    const Viewer viewer = random_inputs::ViewerNearWalls(source, map);
    ASSERT_TRUE(render::FastCastApplies(viewer)) << DescribeViewer(viewer);
    render::ColumnBuffers reference;
    render::CastColumns(viewer, map, reference);
    render::ColumnBuffers fast;
    std::array<bool, render::kColumns> needsExact{};
    // Ranges of every length and start, as the threads' pieces are.
    const int split = cast % render::kColumns;
    render::CastColumnsFast(viewer, render::StartCast(viewer), map, fast, 0, split, needsExact,
                            kernels_);
    render::CastColumnsFast(viewer, render::StartCast(viewer), map, fast, split, render::kColumns,
                            needsExact, kernels_);
    for (int col = 0; col < render::kColumns; ++col) {
      ++columns;
      if (needsExact[static_cast<std::size_t>(col)]) {
        ++leftToTheReference;
        continue;
      }
      ASSERT_EQ(ColumnDifference(fast, reference, col), "") << DescribeViewer(viewer);
    }
  }
  EXPECT_LT(leftToTheReference, columns / 100);
}

// base - 159 x spread, whose exact value lies 2^-58 below a float32 midpoint m at about 0.05:
// the double difference ties to m itself, and the float32 store of m ties to even, which here
// is not where the extended value goes. Such spreads, for 159 k = 65 (mod 128): (159 k - 1) x
// 2^-35 is then an odd multiple of 2^-29, a midpoint.
constexpr float kMidpointBase = 0x1.000002p-35f;  // 2^-35 + 2^-58

template <typename Check>
int ForMidpointComponents(Check check) {
  int tripped = 0;
  for (std::uint32_t k = 0x800000; k < 0xC00000 && tripped < 8; ++k) {
    if ((159 * k) % 128 != 65) continue;
    const float spread = std::ldexp(static_cast<float>(k), -35);
    const float extended = runtime::StoreFloat32(Real(kMidpointBase) - Real(159) * Real(spread));
    const float naive = static_cast<float>(double(kMidpointBase) - 159.0 * double(spread));
    if (SameBits(extended, naive)) continue;
    ++tripped;
    check(k, spread, extended);
  }
  return tripped;
}

// The guard of the scalar step hands such a component to the reference.
TEST(FastCastStepTest, RayComponentOnAFloat32MidpointIsLeftToTheReference) {
  const int tripped = ForMidpointComponents([](std::uint32_t k, float spread, float extended) {
    float component = 0;
    if (render::cast_detail::RayComponent(kMidpointBase, 159, spread, true, component)) {
      EXPECT_TRUE(SameBits(component, extended)) << "k " << k;
    }
  });
  EXPECT_EQ(tripped, 8) << "the construction should find components the double gets wrong";
}

// The same component through a whole cast by each unit's kernels, as column 319 (c = 159) of a
// camera made for it: the column is left to the reference or right.
TEST_P(FastCastKernelTest, ComponentOnAFloat32MidpointIsLeftToTheReferenceOrRight) {
  const world::WorldMap map = maze_fixture::BuiltInMaze();
  Viewer viewer;
  viewer.x = 4.5f;
  viewer.y = 4.5f;
  viewer.fracX = 1024.0f;
  viewer.fracY = 1024.0f;
  const int tripped = ForMidpointComponents([&](std::uint32_t k, float spread, float extended) {
    render::CastStart start{};
    start.camera = {
        .rayBaseX = kMidpointBase, .raySpreadX = spread, .raySpreadY = 0.0001f, .rayBaseY = 0.05f};
    start.cellX = 4;
    start.cellY = 4;
    render::ColumnBuffers fast;
    std::array<bool, render::kColumns> needsExact{};
    render::CastColumnsFast(viewer, start, map, fast, 312, render::kColumns, needsExact, kernels_);
    if (!needsExact[319]) {
      EXPECT_TRUE(SameBits(fast.rayX[319], extended)) << "k " << k;
    }
  });
  EXPECT_EQ(tripped, 8);
}

INSTANTIATE_TEST_SUITE_P(Units, FastCastKernelTest, vector_units::kEveryUnit,
                         testing_support::NameEachCaseBy(vector_units::NameOf));

struct TextureCase {
  const char* name;
  float x;
  float y;
  float rx;
  float ry;
  float invDepth;
};

void PrintTo(const TextureCase& textureCase, std::ostream* out) {
  *out << textureCase.name;
}

class TextureColumnNearAHalfTest
    : public ::testing::TestWithParam<std::tuple<render::VectorUnit, TextureCase>> {
 protected:
  void SetUp() override { vector_units::SkipWithout(std::get<0>(GetParam())); }
};

// Sums that a double rounds onto a half-integer of texels (then to even) while the extended
// value lies just beside it: each unit's texU kernel must hand them to the reference.
TEST_P(TextureColumnNearAHalfTest, IsLeftToTheReferenceOrRight) {
  const auto& [unit, c] = GetParam();
  const std::int32_t extended =
      runtime::RoundToInt32(
          ((Real(c.x) + Real(c.y)) + (Real(c.rx) + Real(c.ry)) / Real(c.invDepth)) * 32) &
      31;
  const double naiveSum = (double(c.x) + double(c.y)) + (double(c.rx) + double(c.ry)) / c.invDepth;
  const std::int32_t naive = static_cast<std::int32_t>(std::nearbyint(naiveSum * 32)) & 31;
  ASSERT_NE(extended, naive) << "the case should trip a plain double";
  double position = 0;
  ASSERT_TRUE(render::cast_detail::ExactSum(double(c.x), double(c.y), position));
  const float rx[render::kCastLanes] = {c.rx, c.rx, c.rx, c.rx};
  const float ry[render::kCastLanes] = {c.ry, c.ry, c.ry, c.ry};
  const float invDepth[render::kCastLanes] = {c.invDepth, c.invDepth, c.invDepth, c.invDepth};
  std::int16_t lanes[render::kCastLanes] = {};
  const int kept = render::KernelsFor(unit).textureColumns(position, rx, ry, invDepth, lanes);
  for (int lane = 0; lane < render::kCastLanes; ++lane) {
    if ((kept & (1 << lane)) != 0) {
      EXPECT_EQ(lanes[lane], extended) << "lane " << lane;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextureColumnNearAHalfTest,
    ::testing::Combine(
        vector_units::kEveryUnit,
        ::testing::Values(
            // 10.515625 + 2^-50: the double sum ties to 10.515625, 336.5 texels, rounded to 336
            TextureCase{.name = "JustAboveAHalf",
                        .x = 9.0f,
                        .y = 1.515625f,
                        .rx = 0x1p-50f,
                        .ry = 0.0f,
                        .invDepth = 1.0f},
            // 10.546875 - 2^-50: the double ties to 337.5 texels, rounded to 338
            TextureCase{.name = "JustBelowAHalf",
                        .x = 9.0f,
                        .y = 1.546875f,
                        .rx = -0x1p-50f,
                        .ry = 0.0f,
                        .invDepth = 1.0f},
            // 5.015625 + 2^-51, the small part through the quotient by invDepth 2
            TextureCase{.name = "ThroughTheQuotient",
                        .x = 2.0f,
                        .y = 3.015625f,
                        .rx = 0x1p-50f,
                        .ry = 0.0f,
                        .invDepth = 2.0f})),
    testing_support::NameEachCaseBy([](const std::tuple<render::VectorUnit, TextureCase>& c) {
      return vector_units::NameOf(std::get<0>(c)) + " " + std::get<1>(c).name;
    }));

// Through the renderer, which casts the guarded columns again by the reference, on several
// threads: every column of every cast agrees, every cast took the fast path with the kernels
// of this processor's unit, and the reference cast only a small share of the columns again.
TEST(FastCastTest, RendererOnSeveralThreadsCastsTheReferenceColumns) {
  constexpr int kCasts = 300;
  const world::WorldMap map = maze_fixture::BuiltInMaze();
  random_inputs::Source source(23);
  for (const unsigned threads : {1u, 2u, 7u}) {
    render::Renderer renderer({.path = render::RenderPath::Fast, .threads = threads});
    renderer.Prepare(world::TextureAtlas{});
    ASSERT_EQ(renderer.FastVectorUnit(), render::DetectVectorUnit());
    for (int cast = 0; cast < kCasts; ++cast) {
      const Viewer viewer = random_inputs::ViewerNearWalls(source, map);
      render::ColumnBuffers fast;
      render::ColumnBuffers reference;
      renderer.Cast(viewer, map, fast);
      render::CastColumns(viewer, map, reference);
      for (int col = 0; col < render::kColumns; ++col) {
        ASSERT_EQ(ColumnDifference(fast, reference, col), "")
            << threads << " threads, " << DescribeViewer(viewer);
      }
      // The cast's word on the composition's range is the composition's own check, and the
      // reference cast, which does not check, leaves the composition to check.
      ASSERT_EQ(fast.fitFastComposition,
                render::ColumnsFitFastComposition(fast, 0, render::kColumns))
          << DescribeViewer(viewer);
      EXPECT_FALSE(reference.fitFastComposition);
      render::CastColumns(viewer, map, fast);
      EXPECT_FALSE(fast.fitFastComposition);
    }
    const render::RenderCounts& counts = renderer.Counts();
    EXPECT_EQ(counts.fastCasts, kCasts) << threads << " threads";
    EXPECT_EQ(counts.referenceCasts, 0u) << threads << " threads";
    EXPECT_LT(counts.columnsCastAgain, kCasts * render::kColumns / 100) << threads << " threads";
  }
}

// A viewer outside the map is left to the reference (whose walk it is): the renderer asks the
// same guard.
TEST(FastCastTest, ViewerOutsideTheFastRangeIsCastByTheReference) {
  const world::WorldMap map = maze_fixture::BuiltInMaze();
  render::Renderer renderer({.path = render::RenderPath::Fast, .threads = 2});
  renderer.Prepare(world::TextureAtlas{});
  Viewer viewer;
  viewer.x = std::nanf("");
  EXPECT_FALSE(render::FastCastApplies(viewer));
  viewer.x = 2.5f;
  viewer.y = 2.5f;
  viewer.fracX = 4096.0f;
  ASSERT_FALSE(render::FastCastApplies(viewer));
  render::ColumnBuffers fast;
  render::ColumnBuffers reference;
  renderer.Cast(viewer, map, fast);
  render::CastColumns(viewer, map, reference);
  for (int col = 0; col < render::kColumns; ++col) {
    ASSERT_EQ(ColumnDifference(fast, reference, col), "");
  }
  EXPECT_EQ(renderer.Counts().referenceCasts, 1u);
  EXPECT_EQ(renderer.Counts().fastCasts, 0u);
  viewer.fracX = 1024.0f;
  viewer.fracY = 1024.0f;
  ASSERT_TRUE(render::FastCastApplies(viewer));
  renderer.Cast(viewer, map, fast);
  EXPECT_EQ(renderer.Counts().fastCasts, 1u);
}

}  // namespace
