// One ray per screen column through the maze grid, into the column buffers.
#pragma once

#include "input/viewer.h"
#include "render/column_buffers.h"

namespace world {
struct WorldMap;
}

namespace render {

// Casts the 320 rays of the viewer's view and writes every field of every column: the wall's
// span on the screen, its texture and texture column, and the ray itself (which the
// composition uses again for the sky and the floor).
void CastColumns(const input::Viewer& viewer, const world::WorldMap& worldMap,
                 ColumnBuffers& columnBuffers);

}  // namespace render
