#include "render/private/ray_caster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "motion/viewer.h"
#include "tests/render/maze_fixture.h"
#include "world/lookup_tables.h"

namespace {

using motion::Viewer;

// A pose with its derived fields set from the position, as a motion step leaves them.
Viewer Pose(float x, float y, float angle, std::int16_t bobHeight = 0) {
  Viewer viewer;
  viewer.x = x;
  viewer.y = y;
  viewer.angle = angle;
  viewer.floorOffsetX = x * 32.0f;
  viewer.floorOffsetY = y * 32.0f;
  viewer.fracX = (x - std::floor(x)) * 2048.0f;  // exact: Sterbenz, then a power of two
  viewer.fracY = (y - std::floor(y)) * 2048.0f;
  viewer.bobHeight = bobHeight;
  return viewer;
}

// The pose after the first motion step from the start.
Viewer FirstStepPose() {
  return Pose(1.45f, 1.5f, 0.0f, 59);
}

class RayCasterTest : public ::testing::Test {
 protected:
  void Cast(const Viewer& viewer) { render::CastColumns(viewer, maze_, buffers_); }

  world::WorldMap maze_ = maze_fixture::BuiltInMaze();
  render::ColumnBuffers buffers_;
};

struct ColumnExpectation {
  std::size_t column;
  std::int16_t wallTop;
  std::int16_t wallBottom;
  std::int16_t texU;
  std::int16_t wallTexture;
};

TEST_F(RayCasterTest, FirstCastAfterTheFirstStep) {
  const Viewer viewer = FirstStepPose();
  ASSERT_EQ(viewer.fracX, 921.60009765625f);
  Cast(viewer);
  const ColumnExpectation expected[] = {
      {0, 14, 176, 30, 3},
      {80, 57, 139, 14, 2},
      {160, 94, 106, 16, 3},
      {319, 21, 169, 1, 4},
  };
  for (const ColumnExpectation& column : expected) {
    SCOPED_TRACE(column.column);
    EXPECT_EQ(buffers_.wallTop[column.column], column.wallTop);
    EXPECT_EQ(buffers_.wallBottom[column.column], column.wallBottom);
    EXPECT_EQ(buffers_.texU[column.column], column.texU);
    EXPECT_EQ(buffers_.wallTexture[column.column], column.wallTexture);
  }
  // Straight ahead the ray has no y component at all, so it never crosses a row boundary and
  // walks along x to the east wall.
  EXPECT_EQ(buffers_.rayY[160], 0.0f);
  EXPECT_EQ(buffers_.rayX[160], 0.05f);
}

// On a vertical cell boundary (fracX = 0) a ray pointing to the lower-x side has a first boundary
// distance of 0: its first step enters the open neighbour at t = 0 and the walk goes on to the
// wall of cell (0, 1), one cell away (t = 20, invDepth 0.05), instead of hitting at distance 0.
TEST_F(RayCasterTest, OnACellBoundaryTheFirstStepCrossesAtDistanceZero) {
  const float facingWest = 3.14159274f;  // pi, rounded to float32
  const Viewer viewer = Pose(2.0f, 1.5f, facingWest);
  ASSERT_EQ(viewer.fracX, 0.0f);
  Cast(viewer);
  EXPECT_LT(buffers_.rayX[160], 0.0f);
  EXPECT_EQ(buffers_.wallTexture[160], 7 % 5);
  // Spans of invDepth 0.05: 99 - floor(800 x 0.05) and floor(800 x 0.05) + 102.
  EXPECT_EQ(buffers_.wallTop[160], 59);
  EXPECT_EQ(buffers_.wallBottom[160], 142);
  for (std::size_t col = 0; col < render::kColumns; ++col) {
    EXPECT_GE(buffers_.wallTop[col], -1122) << col;  // invDepth never beyond sqrt 2
    EXPECT_LE(buffers_.wallBottom[col], 1233) << col;
  }
}

// A pose found so that column 160's ray reaches the x and the y boundary of the start cell at
// the same scaled distance, through the corner (1, 1): the x step would enter cell (0, 1)
// (code 7, texture 2), the y step enters cell (1, 0) (code 8, texture 3).
TEST_F(RayCasterTest, EqualBoundaryDistancesStepAlongY) {
  const float angle = 0x1.f6a78ep+1f;
  const float x = 0x1.800004p+0f;
  const float tieY = 0x1.7fffdap+0f;
  Cast(Pose(x, tieY, angle));
  EXPECT_EQ(buffers_.wallTexture[160], 3);

  const float yFartherFromTheRow = std::nextafter(tieY, 2.0f);
  Cast(Pose(x, yFartherFromTheRow, angle));
  EXPECT_EQ(buffers_.wallTexture[160], 2) << "one step of y later the x boundary comes first";
}

// Poses over the whole open floor, close to walls and at many angles.
std::vector<Viewer> SweepPoses() {
  const world::WorldMap maze = maze_fixture::BuiltInMaze();
  const float offsets[] = {0.0625f, 0.5f, 0.9375f};
  std::vector<Viewer> poses;
  for (int cellY = 1; cellY < 9; ++cellY) {
    for (int cellX = 1; cellX < 9; ++cellX) {
      if (maze.At(cellX, cellY) != 0) continue;
      for (const float dx : offsets) {
        for (const float dy : offsets) {
          const float x = static_cast<float>(cellX) + dx;
          const float y = static_cast<float>(cellY) + dy;
          if (!motion::CellOpenAt(maze, runtime::Real{x} - 0.0625, runtime::Real{y} - 0.0625) ||
              !motion::CellOpenAt(maze, runtime::Real{x} + 0.0625, runtime::Real{y} - 0.0625) ||
              !motion::CellOpenAt(maze, runtime::Real{x} - 0.0625, runtime::Real{y} + 0.0625) ||
              !motion::CellOpenAt(maze, runtime::Real{x} + 0.0625, runtime::Real{y} + 0.0625)) {
            continue;  // closer to a wall than a viewer can come
          }
          for (int step = 0; step < 24; ++step) {
            poses.push_back(Pose(x, y, 0.2618f * static_cast<float>(step) - 0.7f,
                                 static_cast<std::int16_t>((step * 16) % 65)));
          }
        }
      }
    }
  }
  return poses;
}

TEST_F(RayCasterTest, EveryCastCoversRows99To101WithAWall) {
  for (const Viewer& viewer : SweepPoses()) {
    Cast(viewer);
    for (std::size_t col = 0; col < render::kColumns; ++col) {
      ASSERT_LE(buffers_.wallTop[col], 99) << "column " << col;
      ASSERT_GE(buffers_.wallBottom[col], 102) << "column " << col;
      ASSERT_GE(buffers_.texU[col], 0);
      ASSERT_LE(buffers_.texU[col], 31);
      ASSERT_GE(buffers_.wallTexture[col], 0);
      ASSERT_LE(buffers_.wallTexture[col], 4);
    }
  }
}

// The same walls found another way: the ray against every solid cell as a box (slab test),
// in double precision, taking the nearest entry. The cast must agree on the cell's texture
// and, up to the float32 steps of its walk, on the span and the texture column.
struct BoxHit {
  double t = std::numeric_limits<double>::infinity();
  double secondT = std::numeric_limits<double>::infinity();  // nearest other solid cell
  std::int16_t code = 0;
};

BoxHit NearestSolidCell(const world::WorldMap& maze, double x, double y, double rx, double ry) {
  BoxHit hit;
  for (int cellY = 0; cellY < world::kMapSize; ++cellY) {
    for (int cellX = 0; cellX < world::kMapSize; ++cellX) {
      if (maze.At(cellX, cellY) == 0) continue;
      double enter = 0.0;
      double leave = std::numeric_limits<double>::infinity();
      const double origin[2] = {x, y};
      const double direction[2] = {rx, ry};
      const double low[2] = {static_cast<double>(cellX), static_cast<double>(cellY)};
      for (int axis = 0; axis < 2; ++axis) {
        if (direction[axis] == 0.0) {
          if (origin[axis] < low[axis] || origin[axis] > low[axis] + 1) leave = -1;
          continue;
        }
        double t0 = (low[axis] - origin[axis]) / direction[axis];
        double t1 = (low[axis] + 1 - origin[axis]) / direction[axis];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
      }
      if (enter > leave) continue;
      if (enter < hit.t) {
        hit.secondT = hit.t;
        hit.t = enter;
        hit.code = maze.At(cellX, cellY);
      } else {
        hit.secondT = std::min(hit.secondT, enter);
      }
    }
  }
  return hit;
}

int CircularDistance(int a, int b) {
  const int d = std::abs(a - b) % 32;
  return std::min(d, 32 - d);
}

TEST_F(RayCasterTest, AgreesWithABoxIntersectionOfEverySolidCell) {
  const std::vector<Viewer> poses = SweepPoses();
  int compared = 0;
  for (std::size_t pose = 0; pose < poses.size(); pose += 5) {
    const Viewer& viewer = poses[pose];
    Cast(viewer);
    for (std::size_t col = 0; col < render::kColumns; col += 11) {
      const double rx = buffers_.rayX[col];
      const double ry = buffers_.rayY[col];
      const BoxHit hit = NearestSolidCell(maze_, viewer.x, viewer.y, rx, ry);
      if (hit.secondT - hit.t < 1e-3 * hit.t) continue;  // through a corner: either face
      ++compared;
      SCOPED_TRACE(::testing::Message() << "pose (" << viewer.x << ", " << viewer.y << ", "
                                        << viewer.angle << ") column " << col);
      EXPECT_EQ(buffers_.wallTexture[col], hit.code % 5);
      const double top = 99 - std::floor((viewer.bobHeight + 800) / hit.t);
      const double bottom = std::floor((800 - viewer.bobHeight) / hit.t) + 102;
      EXPECT_NEAR(buffers_.wallTop[col], top, 1.0);
      EXPECT_NEAR(buffers_.wallBottom[col], bottom, 1.0);
      const double hitX = viewer.x + hit.t * rx;
      const double hitY = viewer.y + hit.t * ry;
      const int texU = static_cast<int>(std::lround((hitX + hitY) * 32)) & 31;
      EXPECT_LE(CircularDistance(buffers_.texU[col], texU), 1);
    }
  }
  EXPECT_GT(compared, 20000);  // the corner skip leaves most rays in
}

TEST_F(RayCasterTest, RaysSpanTheViewAroundTheForwardDirection) {
  const float angle = 0.7f;
  Cast(Pose(4.5f, 4.5f, angle));
  for (std::size_t col = 0; col < render::kColumns; ++col) {
    const double c = static_cast<double>(col) - 160;
    const double expectedX = 0.05 * (std::cos(angle) - c / 160 * std::sin(angle));
    const double expectedY = 0.05 * (std::sin(angle) + c / 160 * std::cos(angle));
    EXPECT_NEAR(buffers_.rayX[col], expectedX, 1e-8) << "column " << col;
    EXPECT_NEAR(buffers_.rayY[col], expectedY, 1e-8) << "column " << col;
  }
}

}  // namespace
