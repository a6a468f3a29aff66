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

// A composition, on either path, writes every pixel of the frame and reads only the viewer, the
// column buffers, the row distances and the atlas (which never changes once built): inputs
// equal bit for bit give the same frame, byte for byte. Bits, not values: 0 and -0 are equal
// values that may round apart, and a NaN is unequal to itself.
bool SameBits(const motion::Viewer& a, const motion::Viewer& b);
bool SameBits(const ColumnBuffers& a, const ColumnBuffers& b);
bool SameBits(const world::RowDistanceTable& a, const world::RowDistanceTable& b);

}  // namespace render
