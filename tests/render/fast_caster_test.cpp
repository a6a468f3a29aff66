// The fast cast against the reference on adversarial viewers: on cell boundaries and as close
// to walls as the motion lets them come, facing along the axes (ray components of zero, tiny or
// +-0.0001), with eye heights of every size. Every field of every column must agree.
#include "render/fast_caster.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "render/cast_kernels.h"
#include "render/fast_cast_steps.h"
#include "render/fast_composer.h"
#include "render/kernels.h"
#include "render/ray_caster.h"
#include "render/renderer.h"
#include "runtime/numeric.h"
#include "tests/render/maze_fixture.h"
#include "tests/support/test_names.h"
#include "world/texture_atlas.h"
#include "world/world_map.h"

namespace {

using motion::Viewer;
using runtime::Real;

constexpr float kClearance = 0.05f;

class ViewerGenerator {
 public:
  explicit ViewerGenerator(std::uint32_t seed) : random_(seed) {}

  // A viewer the motion could leave: at least 0.05 from every solid cell along each axis, its
  // derived fields as a motion step sets them.
  Viewer Next(const world::WorldMap& map) {
    for (;;) {
      const float x = Coordinate();
      const float y = Coordinate();
      if (!Clear(map, x, y)) continue;
      Viewer viewer;
      viewer.x = x;
      viewer.y = y;
      viewer.angle = Angle();
      viewer.floorOffsetX = runtime::StoreFloat32(Real(x) * 32);
      viewer.floorOffsetY = runtime::StoreFloat32(Real(y) * 32);
      viewer.fracX = Fraction(x);
      viewer.fracY = Fraction(y);
      viewer.bobHeight =
          static_cast<std::int16_t>(Below(4) == 0 ? Between(-900, 900) : Between(0, 64));
      return viewer;
    }
  }

 private:
  int Below(int bound) { return static_cast<int>(random_() % static_cast<std::uint32_t>(bound)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }
  float Uniform(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random_);
  }

  // On a cell boundary, a clearance away from one, a step or two of float32 beside either,
  // or anywhere in the open part of the map.
  float Coordinate() {
    const float boundary = static_cast<float>(Between(1, 9));
    switch (Below(5)) {
      case 0:
        return boundary;
      case 1:
        return Below(2) == 0 ? boundary + kClearance : boundary - kClearance;
      case 2: {
        float value = boundary;
        for (int step = Between(1, 3); step > 0; --step) {
          value = std::nextafter(value, Below(2) == 0 ? 0.0f : 10.0f);
        }
        return value;
      }
      case 3:
        return std::nextafter(boundary + (Below(2) == 0 ? kClearance : -kClearance),
                              Below(2) == 0 ? 0.0f : 10.0f);
      default:
        return Uniform(1.0f, 9.0f);
    }
  }

  // Along an axis give or take a few float32 steps (components of zero or tiny), the angles
  // that turning by 0.1 reaches, or any angle.
  float Angle() {
    constexpr float kQuarterTurn = 1.57079632679f;
    switch (Below(3)) {
      case 0: {
        float angle = kQuarterTurn * static_cast<float>(Between(-8, 8));
        for (int step = Between(0, 3); step > 0; --step) angle = std::nextafter(angle, 100.0f);
        return angle;
      }
      case 1: {
        float angle = 0.0f;
        for (int turn = Between(0, 200); turn > 0; --turn) {
          angle = runtime::StoreFloat32(Real(runtime::Float32FromBits(0x3DCCCCCD)) + Real(angle));
        }
        return angle;
      }
      default:
        return Uniform(-30.0f, 30.0f);
    }
  }

  static float Fraction(float coordinate) {
    return runtime::StoreFloat32((Real(coordinate) - runtime::FloorReal(coordinate)) * 2048);
  }

  // The motion's own rule: every corner of the square of half-side 0.05 lies in an open cell.
  static bool Clear(const world::WorldMap& map, float x, float y) {
    for (const float dx : {-kClearance, kClearance}) {
      for (const float dy : {-kClearance, kClearance}) {
        const Real px = Real(x) + Real(dx);
        const Real py = Real(y) + Real(dy);
        const int cellX = runtime::RoundToInt16(runtime::FloorReal(px));
        const int cellY = runtime::RoundToInt16(runtime::FloorReal(py));
        if (map.At(cellX, cellY) != 0) return false;
      }
    }
    return true;
  }

  std::mt19937 random_;
};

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

std::vector<render::VectorUnit> UnitsOfThisProcessor() {
  std::vector<render::VectorUnit> units = {render::VectorUnit::Portable};
  if (render::DetectVectorUnit() == render::VectorUnit::Avx2Fma) {
    units.push_back(render::VectorUnit::Avx2Fma);
  }
  return units;
}

// The fast steps alone, on each vector unit: every column they keep agrees with the
// reference, and the guards send only a small share of the columns back to it.
TEST(FastCastTest, ColumnsAgreeWithTheReferenceOnAdversarialViewers) {
  const world::WorldMap map = maze_fixture::BuiltInMaze();
  ViewerGenerator generator(17);
  int columns = 0;
  int leftToTheReference = 0;
  for (int cast = 0; cast < 3000; ++cast) {
    const Viewer viewer = generator.Next(map);
    ASSERT_TRUE(render::FastCastApplies(viewer)) << DescribeViewer(viewer);
    render::ColumnBuffers reference;
    render::CastColumns(viewer, map, reference);
    for (const render::VectorUnit unit : UnitsOfThisProcessor()) {
      render::ColumnBuffers fast;
      std::array<bool, render::kColumns> needsExact{};
      // Ranges of every length and start, as the threads' pieces are.
      const int split = cast % render::kColumns;
      render::CastColumnsFast(viewer, render::StartCast(viewer), map, fast, 0, split, needsExact,
                              render::KernelsFor(unit));
      render::CastColumnsFast(viewer, render::StartCast(viewer), map, fast, split, render::kColumns,
                              needsExact, render::KernelsFor(unit));
      for (int col = 0; col < render::kColumns; ++col) {
        ++columns;
        if (needsExact[static_cast<std::size_t>(col)]) {
          ++leftToTheReference;
          continue;
        }
        ASSERT_EQ(ColumnDifference(fast, reference, col), "")
            << DescribeViewer(viewer) << ", unit " << static_cast<int>(unit);
      }
    }
  }
  EXPECT_LT(leftToTheReference, columns / 100);
}

// Through the renderer, which casts the guarded columns again by the reference, on several
// threads: every column of every cast agrees.
TEST(FastCastTest, RendererOnSeveralThreadsCastsTheReferenceColumns) {
  const world::WorldMap map = maze_fixture::BuiltInMaze();
  ViewerGenerator generator(23);
  for (const unsigned threads : {1u, 2u, 7u}) {
    render::Renderer renderer({.path = render::RenderPath::Fast, .threads = threads});
    renderer.Prepare(world::TextureAtlas{});
    for (int cast = 0; cast < 300; ++cast) {
      const Viewer viewer = generator.Next(map);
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
      if (render::FastCastApplies(viewer)) {
        ASSERT_EQ(fast.fitFastComposition,
                  render::ColumnsFitFastComposition(fast, 0, render::kColumns))
            << DescribeViewer(viewer);
      }
      EXPECT_FALSE(reference.fitFastComposition);
      render::CastColumns(viewer, map, fast);
      EXPECT_FALSE(fast.fitFastComposition);
    }
  }
}

// base - 159 x spread, whose exact value lies 2^-58 below a float32 midpoint m at about 0.05:
// the double difference ties to m itself, and the float32 store of m ties to even, which here
// is not where the extended value goes. The guard must hand such a component to the reference.
TEST(FastCastStepTest, RayComponentOnAFloat32MidpointIsLeftToTheReference) {
  const float base = 0x1.000002p-35f;  // 2^-35 + 2^-58
  int tripped = 0;
  // 159 k = 65 (mod 128) puts (159 k - 1) x 2^-35 on an odd multiple of 2^-29: a midpoint.
  for (std::uint32_t k = 0x800000; k < 0xC00000 && tripped < 8; ++k) {
    if ((159 * k) % 128 != 65) continue;
    const float spread = std::ldexp(static_cast<float>(k), -35);
    const float extended = runtime::StoreFloat32(Real(base) - Real(159) * Real(spread));
    const float naive = static_cast<float>(double(base) - 159.0 * double(spread));
    if (SameBits(extended, naive)) continue;
    ++tripped;
    float component = 0;
    if (render::cast_detail::RayComponent(base, 159, spread, true, component)) {
      EXPECT_TRUE(SameBits(component, extended)) << "k " << k;
    }
  }
  EXPECT_EQ(tripped, 8) << "the construction should find components the double gets wrong";
}

// The same component through a whole cast on each vector unit, as column 319 (c = 159) of a
// camera made for it: the column is left to the reference or right.
TEST(FastCastStepTest, CastOfAComponentOnAFloat32MidpointIsLeftToTheReferenceOrRight) {
  const world::WorldMap map = maze_fixture::BuiltInMaze();
  Viewer viewer;
  viewer.x = 4.5f;
  viewer.y = 4.5f;
  viewer.fracX = 1024.0f;
  viewer.fracY = 1024.0f;
  const float base = 0x1.000002p-35f;
  int tripped = 0;
  for (std::uint32_t k = 0x800000; k < 0xC00000 && tripped < 8; ++k) {
    if ((159 * k) % 128 != 65) continue;
    const float spread = std::ldexp(static_cast<float>(k), -35);
    const float extended = runtime::StoreFloat32(Real(base) - Real(159) * Real(spread));
    if (SameBits(extended, static_cast<float>(double(base) - 159.0 * double(spread)))) continue;
    ++tripped;
    render::CastStart start{};
    start.camera = {
        .rayBaseX = base, .raySpreadX = spread, .raySpreadY = 0.0001f, .rayBaseY = 0.05f};
    start.cellX = 4;
    start.cellY = 4;
    for (const render::VectorUnit unit : UnitsOfThisProcessor()) {
      render::ColumnBuffers fast;
      std::array<bool, render::kColumns> needsExact{};
      render::CastColumnsFast(viewer, start, map, fast, 312, render::kColumns, needsExact,
                              render::KernelsFor(unit));
      if (!needsExact[319]) {
        EXPECT_TRUE(SameBits(fast.rayX[319], extended))
            << "k " << k << ", unit " << static_cast<int>(unit);
      }
    }
  }
  EXPECT_EQ(tripped, 8);
}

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

class TextureColumnNearAHalfTest : public ::testing::TestWithParam<TextureCase> {};

// Sums that a double rounds onto a half-integer of texels (then to even) while the extended
// value lies just beside it: the guard must hand them to the reference.
TEST_P(TextureColumnNearAHalfTest, IsLeftToTheReferenceOrRight) {
  const TextureCase& c = GetParam();
  const std::int32_t extended =
      runtime::RoundToInt32(
          ((Real(c.x) + Real(c.y)) + (Real(c.rx) + Real(c.ry)) / Real(c.invDepth)) * 32) &
      31;
  const double naiveSum = (double(c.x) + double(c.y)) + (double(c.rx) + double(c.ry)) / c.invDepth;
  const std::int32_t naive = static_cast<std::int32_t>(std::nearbyint(naiveSum * 32)) & 31;
  ASSERT_NE(extended, naive) << "the case should trip a plain double";
  std::int16_t texU = 0;
  if (render::cast_detail::TextureColumn(double(c.x) + double(c.y), c.rx, c.ry, c.invDepth, texU)) {
    EXPECT_EQ(texU, extended);
  }
  if (render::DetectVectorUnit() != render::VectorUnit::Avx2Fma) return;
  const float rx[4] = {c.rx, c.rx, c.rx, c.rx};
  const float ry[4] = {c.ry, c.ry, c.ry, c.ry};
  const float invDepth[4] = {c.invDepth, c.invDepth, c.invDepth, c.invDepth};
  std::int16_t lanes[4] = {};
  const int kept = render::KernelsFor(render::VectorUnit::Avx2Fma)
                       .textureColumns(double(c.x) + double(c.y), rx, ry, invDepth, lanes);
  for (int lane = 0; lane < 4; ++lane) {
    if ((kept & (1 << lane)) != 0) {
      EXPECT_EQ(lanes[lane], extended) << "vector lane " << lane;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextureColumnNearAHalfTest,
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
                    .invDepth = 2.0f}),
    testing_support::NameEachCaseBy([](const TextureCase& c) { return c.name; }));

// A viewer outside the map is left to the reference (whose walk it is).
TEST(FastCastTest, ViewerOutsideTheFastRangeIsCastByTheReference) {
  Viewer viewer;
  viewer.x = std::nanf("");
  EXPECT_FALSE(render::FastCastApplies(viewer));
  viewer.x = 2.5f;
  viewer.y = 2.5f;
  viewer.fracX = 4096.0f;
  EXPECT_FALSE(render::FastCastApplies(viewer));
  viewer.fracX = 1024.0f;
  viewer.fracY = 1024.0f;
  EXPECT_TRUE(render::FastCastApplies(viewer));
}

}  // namespace
