// The viewer's pose, its derived values, and one pass of turning, walking and collision.
#pragma once

#include <cstdint>

#include "runtime/numeric.h"

namespace world {
struct WorldMap;
struct BobTable;
struct RowDistanceTable;
}  // namespace world

namespace input {

struct Viewer {
  float x = 0.0f;
  float y = 0.0f;
  float angle = 0.0f;
  float floorOffsetX = 0.0f;
  float floorOffsetY = 0.0f;
  float fracX = 0.0f;
  float fracY = 0.0f;
  std::int16_t bobPhase = 0;
  std::int16_t bobHeight = 0;
};

bool CellOpenAt(const world::WorldMap& map, runtime::Real px, runtime::Real py);

void MoveViewer(Viewer& viewer, std::int16_t turn, std::int16_t move, const world::WorldMap& map,
                const world::BobTable& bobTable, world::RowDistanceTable& rowDistances);

}  // namespace input
