/*
 * Moves a Viewer through the built-in maze and checks its position, the fields derived from it,
 * the bob and the floor rows. MoveViewer takes a turn and a move request and updates the viewer
 * and the row table in place, reading the maze for walls and the bob table for the eye height.
 * Many results are compared exactly, since float rounding at each step is part of the expected
 * behaviour. The last test checks CellOpenAt, the wall lookup for a single point, by itself.
 */
#include "motion/viewer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/render/maze_fixture.h"
#include "world/lookup_tables.h"

namespace {

using motion::Viewer;

// Forward is negative, the same sign the keyboard poll gives for Up. At angle 0 forward raises x.
constexpr std::int16_t kForward = -1;
constexpr std::int16_t kBackward = 1;

class ViewerMotionTest : public ::testing::Test {
 protected:
  Viewer StartPose() const {
    Viewer viewer;
    viewer.x = 1.5f;
    viewer.y = 1.5f;
    return viewer;
  }

  void Move(Viewer& viewer, std::int16_t turn, std::int16_t move) {
    motion::MoveViewer(viewer, turn, move, maze_, bobTable_, rows_);
  }

  world::WorldMap maze_ = maze_fixture::BuiltInMaze();
  world::BobTable bobTable_ = maze_fixture::BuiltInBobTable();
  // Filled by MoveViewer, so its values mean nothing until the first Move.
  world::RowDistanceTable rows_;
};

// One step is 0.05, so x goes from 1.5 to 1.45 and y stays, as the angle is 0. The floor offset is
// the position times 32 and the fraction is the part within the cell times 2048: 0.45 gives about
// 921.6, with the tail that 1.45f brings along.
TEST_F(ViewerMotionTest, FirstStepBackwardSetsEveryDerivedField) {
  Viewer viewer = StartPose();
  Move(viewer, 0, kBackward);
  EXPECT_EQ(viewer.x, 1.45f);
  EXPECT_EQ(viewer.y, 1.5f);
  EXPECT_EQ(viewer.angle, 0.0f);
  EXPECT_EQ(viewer.floorOffsetX, 1.45f * 32.0f);
  EXPECT_EQ(viewer.fracX, 921.60009765625f);
  EXPECT_EQ(viewer.floorOffsetY, 48.0f);
  EXPECT_EQ(viewer.fracY, 1024.0f);
  EXPECT_EQ(viewer.bobPhase, 1);
  EXPECT_EQ(viewer.bobHeight, 59);
  EXPECT_EQ(rows_.rows[100], 32.0f * (800 - 59));  // floor rows rebuilt for the new eye height
}

TEST_F(ViewerMotionTest, DoubleStepBackwardFromTheStart) {
  Viewer viewer = StartPose();
  // A request of 2 doubles both the distance and the advance of the bob phase, in one call.
  Move(viewer, 0, 2);
  EXPECT_EQ(viewer.x, 1.4f);
  EXPECT_EQ(viewer.y, 1.5f);
  EXPECT_EQ(viewer.bobPhase, 2);
  EXPECT_EQ(viewer.bobHeight, 45);
}

TEST_F(ViewerMotionTest, WalkingAtTheEastWallStopsAfter148Steps) {
  Viewer viewer = StartPose();
  Move(viewer, 0, kBackward);
  int accepted = 0;
  // The limit only keeps the loop from running on if the wall fails to stop the viewer; 200 steps
  // of 0.05 are more than the room allows.
  for (int attempt = 0; attempt < 200; ++attempt) {
    const float before = viewer.x;
    Move(viewer, 0, kForward);
    // At angle 0 a step changes x alone, so an unchanged x means the step was refused.
    if (viewer.x == before) break;
    ++accepted;
  }
  EXPECT_EQ(accepted, 148);
  // 1.45 plus 148 steps of 0.05 is 8.85, and the rest is rounding gathered in the float sum. The
  // viewer halts short of the wall, which begins at x = 9.
  EXPECT_EQ(viewer.x, 8.850015640258789f);
  EXPECT_EQ(viewer.y, 1.5f);
  EXPECT_EQ(viewer.fracX, (viewer.x - 8.0f) * 2048.0f);
  EXPECT_EQ(viewer.floorOffsetX, viewer.x * 32.0f);
}

TEST_F(ViewerMotionTest, SixteenTurnsRoundTheAngleAtEveryStep) {
  Viewer viewer = StartPose();
  for (int step = 0; step < 16; ++step) Move(viewer, 1, 0);
  // Adding 0.1 sixteen times with rounding to float each time does not give 1.6f. Computing the
  // angle from a step count, or keeping it wider between calls, would change this value.
  EXPECT_EQ(viewer.angle, 1.600000262260437f);
  EXPECT_NE(viewer.angle, 1.6f);
  EXPECT_EQ(viewer.x, 1.5f);
  EXPECT_EQ(viewer.y, 1.5f);
}

// A turn alone still runs both axis moves (with a zero step) and so sets the derived fields, and
// still reads the bob table at the unchanged phase and rebuilds the floor rows.
TEST_F(ViewerMotionTest, TurnOnlyRecomputesDerivedFieldsAndFloorRows) {
  Viewer viewer = StartPose();
  // A value the rebuild cannot leave behind. Afterwards the row must hold 32 * (800 - 64) = 23552.
  rows_.rows[100] = -1.0f;
  Move(viewer, -1, 0);
  EXPECT_EQ(viewer.angle, -0.1f);
  EXPECT_EQ(viewer.bobPhase, 0);
  EXPECT_EQ(viewer.bobHeight, 64);
  EXPECT_EQ(viewer.floorOffsetX, 48.0f);
  EXPECT_EQ(viewer.fracX, 1024.0f);
  EXPECT_EQ(viewer.floorOffsetY, 48.0f);
  EXPECT_EQ(viewer.fracY, 1024.0f);
  EXPECT_EQ(rows_.rows[100], 23552.0f);
}

// The entries are set to 100 plus their index, so the height tells which one was read. Phase -1
// reads entry 15, the last. Stepping up from 32767 overflows 16 bits to -32768, which lands on
// entry 0.
TEST_F(ViewerMotionTest, NegativeBobPhaseWrapsIntoTheTable) {
  for (std::int16_t i = 0; i < world::kBobEntries; ++i) {
    bobTable_.entries[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(100 + i);
  }
  Viewer viewer = StartPose();
  Move(viewer, 0, kForward);
  EXPECT_EQ(viewer.bobPhase, -1);
  EXPECT_EQ(viewer.bobHeight, 115);

  viewer.bobPhase = 32767;
  Move(viewer, 0, kBackward);
  EXPECT_EQ(viewer.bobPhase, -32768);
  EXPECT_EQ(viewer.bobHeight, 100);
}

struct SlideCase {
  const char* name;
  float x;
  float y;
  float angle;
  bool xMoves;
  bool yMoves;
};

void PrintTo(const SlideCase& slide, std::ostream* out) {
  *out << slide.name;
}

class ViewerSlidingTest : public ViewerMotionTest,
                          public ::testing::WithParamInterface<SlideCase> {};

// Walking forward at an angle into a wall: the blocked axis keeps its three fields, the other
// axis moves on and recomputes its own.
TEST_P(ViewerSlidingTest, BlockedAxisStaysWhileTheOtherMoves) {
  const SlideCase& slide = GetParam();
  Viewer viewer;
  viewer.x = slide.x;
  viewer.y = slide.y;
  viewer.angle = slide.angle;
  // Markers that positions inside the maze cannot produce, so a blocked axis is seen to have
  // written nothing.
  viewer.floorOffsetX = viewer.floorOffsetY = viewer.fracX = viewer.fracY = -7.0f;
  Move(viewer, 0, kForward);

  if (slide.xMoves) {
    // The angles in the table lie within half a radian of 0, so forward raises x; y may go either
    // way and is only checked for change.
    EXPECT_GT(viewer.x, slide.x);
    EXPECT_EQ(viewer.floorOffsetX, viewer.x * 32.0f);
    EXPECT_EQ(viewer.fracX, (viewer.x - static_cast<float>(static_cast<int>(viewer.x))) * 2048.0f);
  } else {
    EXPECT_EQ(viewer.x, slide.x);
    EXPECT_EQ(viewer.floorOffsetX, -7.0f);
    EXPECT_EQ(viewer.fracX, -7.0f);
  }
  if (slide.yMoves) {
    EXPECT_NE(viewer.y, slide.y);
    EXPECT_EQ(viewer.floorOffsetY, viewer.y * 32.0f);
    EXPECT_EQ(viewer.fracY, (viewer.y - static_cast<float>(static_cast<int>(viewer.y))) * 2048.0f);
  } else {
    EXPECT_EQ(viewer.y, slide.y);
    EXPECT_EQ(viewer.floorOffsetY, -7.0f);
    EXPECT_EQ(viewer.fracY, -7.0f);
  }
}

// At x = 8.875 a full step would end at 8.925, still short of the wall at 9, yet x must be
// refused: the walk keeps some distance from walls.
INSTANTIATE_TEST_SUITE_P(
    IntoWalls, ViewerSlidingTest,
    ::testing::Values(SlideCase{"EastWallSlidesSouth", 8.875f, 1.5f, 0.5f, false, true},
                      SlideCase{"NorthWallSlidesEast", 1.5f, 1.0625f, -0.5f, true, false},
                      SlideCase{"OpenFloorMovesBoth", 4.5f, 4.5f, 0.5f, true, true}),
    [](const ::testing::TestParamInfo<SlideCase>& testInfo) {
      return std::string(testInfo.param.name);
    });

// The coordinates need more precision than float, in which 8.9999999 would round to 9 and fall
// into the wall's cell.
struct ProbeCase {
  runtime::Real px;
  runtime::Real py;
  bool open;
};

// The cell is found by dropping the fraction, so a boundary belongs to the higher cell: 1.0 is
// open while 0.9999999 is still in wall cell 0, and 9.0 is already wall.
TEST(CellOpenAtTest, TakesTheCellBelowAndLeftOfThePoint) {
  const world::WorldMap maze = maze_fixture::BuiltInMaze();
  const ProbeCase cases[] = {
      {1.0, 1.0, true},        {0.9999999, 1.5, false}, {8.9999999, 1.5, true}, {9.0, 1.5, false},
      {1.5, 0.9999999, false}, {4.5, 6.0, true},        {5.0, 6.0, false},      {2.5, 2.5, false},
  };
  for (const ProbeCase& probe : cases) {
    EXPECT_EQ(motion::CellOpenAt(maze, probe.px, probe.py), probe.open)
        << "at (" << static_cast<double>(probe.px) << ", " << static_cast<double>(probe.py) << ")";
  }
}

}  // namespace
