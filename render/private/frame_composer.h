// Every pixel of the picture, drawn into display memory from the column buffers.
#pragma once

#include "motion/viewer.h"
#include "render/column_buffers.h"

namespace runtime {
class RunTime;
}
namespace world {
struct RowDistanceTable;
struct TextureAtlas;
}  // namespace world

namespace render {

// Column by column, top row to bottom row: sky above each column's wall, the wall textured at
// its texture column, and the floor fixed to the world below it. Each byte is a palette index.
void ComposeFrame(runtime::RunTime& rt, const motion::Viewer& viewer,
                  const ColumnBuffers& columnBuffers,
                  const world::RowDistanceTable& rowDistanceTable,
                  const world::TextureAtlas& textureAtlas);

}  // namespace render
