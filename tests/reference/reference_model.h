// A second, independently formulated model of the walk-through: the maze, the textures, the
// row and bob tables, the key requests, the motion step, the ray cast and the composed frame,
// pass by pass from the bytes the keyboard port delivers. It shares only the numeric model
// (runtime/numeric.h) with the program, and writes every expression in its own plain terms so
// that agreement with the program means something.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "runtime/numeric.h"

namespace reference {

inline constexpr int kMazeSide = 10;
inline constexpr int kTexels = 32;
inline constexpr int kTextures = 5;
inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;
inline constexpr int kFrameBytes = kWidth * kHeight;
inline constexpr int kTableRows = 201;
inline constexpr int kBobSteps = 16;

// The built-in maze, cell (x, y) at y * 10 + x.
using Maze = std::array<std::int16_t, kMazeSide * kMazeSide>;
// Texel (i, j, t) at i + 32 j + 1024 t.
using Atlas = std::array<std::int16_t, kTexels * kTexels * kTextures>;
using RowTable = std::array<float, kTableRows>;
using BobHeights = std::array<std::int16_t, kBobSteps>;
using Frame = std::array<std::uint8_t, kFrameBytes>;

struct Pose {
  float x = 1.5f;
  float y = 1.5f;
  float angle = 0.0f;
  float floorOffsetX = 0.0f;
  float floorOffsetY = 0.0f;
  float fracX = 0.0f;
  float fracY = 0.0f;
  std::int16_t bobPhase = 0;
  std::int16_t bobHeight = 0;
};

struct Column {
  std::int16_t wallTop = 0;
  std::int16_t wallBottom = 0;
  std::int16_t texU = 0;
  std::int16_t wallTexture = 0;
  float rayX = 0.0f;
  float rayY = 0.0f;
};
using Columns = std::array<Column, kWidth>;

// How often the casts and moves met the cases that are easy to get wrong, so that a test can
// make sure its walks really went there.
struct Coverage {
  long nearZeroComponents = 0;   // |rx| or |ry| <= 0.0001: the axis is never stepped
  long exactZeroComponents = 0;  // a ray component of exactly 0
  long tiedSteps = 0;            // equal boundary distances, settled by a y step
  long zeroFirstDistances = 0;   // the viewer on a cell boundary, ray pointing back across it
  long blockedX = 0;             // motion steps refused along x
  long blockedY = 0;
  long slides = 0;      // refused along one axis, accepted along the other
  long steepWalls = 0;  // columns whose wall reaches beyond the top of the screen
};

Maze BuiltInMaze();
Atlas MakeAtlas();
RowTable SkyRowsOnly();
void RefillFloorRows(RowTable& rows, std::int16_t bobHeight);
BobHeights MakeBobHeights();

// Every pass of the frame loop, fed with the byte the keyboard port shows on that pass.
class WalkModel {
 public:
  WalkModel();

  // One pass reading `portByte`; false when that pass sees Escape (it then draws nothing).
  bool Pass(std::uint8_t portByte);

  const Pose& pose() const { return pose_; }
  std::int16_t turn() const { return turn_; }
  std::int16_t move() const { return move_; }
  const Columns& columns() const { return columns_; }
  const Frame& frame() const { return frame_; }
  const Atlas& atlas() const { return atlas_; }
  const RowTable& rows() const { return rows_; }
  const Coverage& coverage() const { return coverage_; }

 private:
  bool ReadKeys(std::uint8_t portByte);
  void MoveOnce();
  void CastAll();
  void Compose();

  Maze maze_;
  Atlas atlas_;
  RowTable rows_;
  BobHeights bobHeights_;
  std::array<std::int16_t, 128> keysDown_{};
  Pose pose_;
  std::int16_t turn_ = 0;
  std::int16_t move_ = 0;
  std::int16_t firstPass_ = 1;
  Columns columns_{};
  Frame frame_{};
  Coverage coverage_;
};

}  // namespace reference
