// One ray per screen column through the maze grid, into the column buffers.
#pragma once

#include "motion/viewer.h"
#include "render/column_buffers.h"

namespace world {
struct WorldMap;
}

namespace render {

// Casts the 320 rays of the viewer's view and writes every field of every column: the wall's
// span on the screen, its texture and texture column, and the ray itself (which the
// composition uses again for the sky and the floor).
void CastColumns(const motion::Viewer& viewer, const world::WorldMap& worldMap,
                 ColumnBuffers& columnBuffers);

// The same for columns firstColumn ... endColumn - 1 alone: the exact fallback of a faster cast.
// (The boundary steps that a near-zero component keeps from an earlier column are never used,
// so a range cast alone gives the same columns as a whole cast.)
void CastColumnRange(const motion::Viewer& viewer, const world::WorldMap& worldMap,
                     ColumnBuffers& columnBuffers, int firstColumn, int endColumn);

// The four camera terms of a cast, computed at its start from the viewer's angle.
struct CameraTerms {
  float rayBaseX;
  float raySpreadX;
  float raySpreadY;
  float rayBaseY;
};
CameraTerms CameraFor(float angle);

}  // namespace render
