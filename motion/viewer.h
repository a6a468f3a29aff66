// The viewer's pose, its derived values, and one pass of turning, walking and collision.
#pragma once

#include <cstdint>

#include "runtime/numeric.h"

namespace world {
struct WorldMap;
struct BobTable;
struct RowDistanceTable;
}  // namespace world

namespace motion {

struct Viewer {
  float x = 0.0f;
  float y = 0.0f;
  float angle = 0.0f;         // radians; 0 faces +x, growing toward +y; never wrapped
  float floorOffsetX = 0.0f;  // 32 x, in floor texels
  float floorOffsetY = 0.0f;
  float fracX = 0.0f;  // (x - floor x) x 2048, inside the cell in 1/2048 cell
  float fracY = 0.0f;
  std::int16_t bobPhase = 0;
  std::int16_t bobHeight = 0;  // BobTable[bobPhase AND 15]
};

// True when the cell holding the point (px, py) is open (code 0). No bounds check: the solid
// outer ring and the viewer's clearance keep every probe inside the map.
bool CellOpenAt(const world::WorldMap& map, runtime::Real px, runtime::Real py);

// Turns by 0.1 rad per unit of turn, advances the head bob, rebuilds the floor rows for the new
// eye height and steps 0.05 cell per unit of move backward (move -1 walks forward), along x and
// then along y, each axis only where its look-ahead probes find open cells.
void MoveViewer(Viewer& viewer, std::int16_t turn, std::int16_t move, const world::WorldMap& map,
                const world::BobTable& bobTable, world::RowDistanceTable& rowDistances);

}  // namespace motion
