#include "motion/viewer.h"

#include <cstddef>

#include "world/lookup_tables.h"
#include "world/world_map.h"

namespace motion {

namespace {

using runtime::Real;

constexpr float kAngleStep = runtime::Float32FromBits(0x3DCCCCCD);            // 0.1
constexpr float kStepFactor = runtime::Float32FromBits(0x3D4CCCCD);           // 0.05
constexpr float kProbeMargin = runtime::Float32FromBits(0x3D4CCCCD);          // 0.05
constexpr float kProbeMarginNegative = runtime::Float32FromBits(0xBD4CCCCD);  // -0.05
constexpr float kFloorTexelsPerCell = 32.0f;
constexpr float kFractionUnitsPerCell = 2048.0f;
constexpr std::int16_t kBobPhaseMask = world::kBobEntries - 1;

struct StepVector {
  float deltaX;
  float deltaY;
};

// The viewer moves by minus this vector, so move -1 (Up) walks along the forward direction.
StepVector StepFor(float angle, std::int16_t move) {
  const float deltaX =
      runtime::StoreFloat32((Real(move) * runtime::Cosine(angle)) * Real(kStepFactor));
  const float deltaY =
      runtime::StoreFloat32((Real(move) * runtime::Sine(angle)) * Real(kStepFactor));
  return {.deltaX = deltaX, .deltaY = deltaY};
}

void AdvanceBob(Viewer& viewer, std::int16_t move, const world::BobTable& bobTable) {
  viewer.bobPhase = runtime::Wrap16(viewer.bobPhase + move);
  // The AND on the two's-complement phase maps a negative phase into 0 ... 15 as well.
  const auto index = static_cast<std::size_t>(viewer.bobPhase & kBobPhaseMask);
  viewer.bobHeight = bobTable.entries[index];
}

float FloorOffsetOf(float coordinate) {
  return runtime::StoreFloat32(Real(coordinate) * Real(kFloorTexelsPerCell));
}

float FractionOf(float coordinate) {
  const Real inside = Real(coordinate) - runtime::FloorReal(coordinate);
  return runtime::StoreFloat32(inside * Real(kFractionUnitsPerCell));
}

// The square of half-side 0.05 around a probe point, as the four coordinates of its sides.
struct ProbeSquare {
  Real low;  // along the moving axis
  Real high;
  Real acrossLow;  // along the other axis
  Real acrossHigh;
};

ProbeSquare SquareAround(Real along, float across) {
  return {.low = along + Real(kProbeMarginNegative),
          .high = along + Real(kProbeMargin),
          .acrossLow = Real(across) + Real(kProbeMarginNegative),
          .acrossHigh = Real(across) + Real(kProbeMargin)};
}

// The x look-ahead probes the old y without look-ahead; the first closed corner ends the test.
bool XMoveOpen(const world::WorldMap& map, Real lookAheadX, float y) {
  const ProbeSquare square = SquareAround(lookAheadX, y);
  return CellOpenAt(map, square.low, square.acrossLow) &&
         CellOpenAt(map, square.high, square.acrossLow) &&
         CellOpenAt(map, square.low, square.acrossHigh) &&
         CellOpenAt(map, square.high, square.acrossHigh);
}

// The y look-ahead probes the current x without look-ahead, its corners in their own order.
bool YMoveOpen(const world::WorldMap& map, float x, Real lookAheadY) {
  const ProbeSquare square = SquareAround(lookAheadY, x);
  return CellOpenAt(map, square.acrossLow, square.low) &&
         CellOpenAt(map, square.acrossLow, square.high) &&
         CellOpenAt(map, square.acrossHigh, square.low) &&
         CellOpenAt(map, square.acrossHigh, square.high);
}

// Each axis looks ahead twice its step, kept in extended precision, so the viewer stops short
// of a wall and slides along one it meets at an angle.
void MoveAlongX(Viewer& viewer, float deltaX, const world::WorldMap& map) {
  const Real lookAheadX = (Real(viewer.x) - Real(deltaX)) - Real(deltaX);
  if (!XMoveOpen(map, lookAheadX, viewer.y)) return;
  viewer.x = runtime::StoreFloat32(Real(viewer.x) - Real(deltaX));
  viewer.floorOffsetX = FloorOffsetOf(viewer.x);
  viewer.fracX = FractionOf(viewer.x);
}

void MoveAlongY(Viewer& viewer, float deltaY, const world::WorldMap& map) {
  const Real lookAheadY = (Real(viewer.y) - Real(deltaY)) - Real(deltaY);
  if (!YMoveOpen(map, viewer.x, lookAheadY)) return;
  viewer.y = runtime::StoreFloat32(Real(viewer.y) - Real(deltaY));
  viewer.floorOffsetY = FloorOffsetOf(viewer.y);
  viewer.fracY = FractionOf(viewer.y);
}

}  // namespace

bool CellOpenAt(const world::WorldMap& map, Real px, Real py) {
  const std::int16_t cellX = runtime::RoundToInt16(runtime::FloorReal(px));
  const std::int16_t cellY = runtime::RoundToInt16(runtime::FloorReal(py));
  return map.At(cellX, cellY) == 0;
}

void MoveViewer(Viewer& viewer, std::int16_t turn, std::int16_t move, const world::WorldMap& map,
                const world::BobTable& bobTable, world::RowDistanceTable& rowDistances) {
  viewer.angle = runtime::StoreFloat32(Real(turn) * Real(kAngleStep) + Real(viewer.angle));
  const StepVector step = StepFor(viewer.angle, move);
  AdvanceBob(viewer, move, bobTable);
  world::RebuildFloorRows(rowDistances, viewer.bobHeight);
  MoveAlongX(viewer, step.deltaX, map);
  MoveAlongY(viewer, step.deltaY, map);
}

}  // namespace motion
