#include "render/private/fast_composer.h"

#include <cmath>
#include <cstddef>

#include "render/render_constants.h"
#include "runtime/numeric.h"
#include "runtime/run_time.h"

namespace render {

namespace {

// Bounds that keep |ray x distance| + |offset| below 2^22, where float32 still holds every
// half-integer and the sky's rounding constant 1.5 x 2^23 works (see the kernels); the
// program's own values stay below 0.08, 25600 and 320.
constexpr float kLargestRayComponent = 64.0f;
constexpr float kLargestRowDistance = 32768.0f;
constexpr float kLargestFloorOffset = 65536.0f;

// False for infinities and NaN too: they compare false.
bool Within(float value, float bound) {
  return std::fabs(value) <= bound;
}

// A column whose wall rows the fast path draws: no int16 wrap in the span, and a texel in the
// atlas for every texture row. Columns without wall rows need neither.
bool WallFits(const ColumnBuffers& buffers, std::size_t col) {
  const std::int32_t top = buffers.wallTop[col];
  const std::int32_t bottom = buffers.wallBottom[col];
  if (top >= bottom) return true;
  return bottom - top == runtime::Wrap16(bottom - top) && buffers.texU[col] >= 0 &&
         buffers.texU[col] < world::kTextureSize && buffers.wallTexture[col] >= 0 &&
         buffers.wallTexture[col] < world::kTextureCount;
}

// The frame's own half of FastCompositionApplies: its offsets and row distances.
bool FrameFitsFastComposition(const motion::Viewer& viewer,
                              const world::RowDistanceTable& rowDistanceTable) {
  if (!Within(viewer.floorOffsetX, kLargestFloorOffset) ||
      !Within(viewer.floorOffsetY, kLargestFloorOffset)) {
    return false;
  }
  // Every value tested without an early way out, so the loops need no branch.
  bool fits = true;
  for (int r = 0; r < kRows; ++r) {
    fits &= Within(rowDistanceTable.rows[static_cast<std::size_t>(r)], kLargestRowDistance);
  }
  return fits;
}

}  // namespace

TexelBytes BuildTexelBytes(const world::TextureAtlas& atlas) {
  TexelBytes texels;
  for (int t = 0; t < world::kTextureCount; ++t) {
    for (int texel = 0; texel < TexelBytes::kTexelsPerTexture; ++texel) {
      const std::int16_t value =
          atlas.texels[static_cast<std::size_t>(t * TexelBytes::kTexelsPerTexture + texel)];
      texels.bytes[static_cast<std::size_t>(t * TexelBytes::kTexelsPerTexture + texel)] =
          static_cast<std::uint8_t>(value);
      if (t != kSkyAndFloorTexture) continue;
      texels.bytes[static_cast<std::size_t>(TexelBytes::kSkySection + texel)] =
          static_cast<std::uint8_t>(runtime::Wrap16(value + kSkyBase));
      texels.bytes[static_cast<std::size_t>(TexelBytes::kFloorSection + texel)] =
          static_cast<std::uint8_t>(runtime::Wrap16(value + kFloorBase));
    }
  }
  return texels;
}

bool FastCompositionApplies(const motion::Viewer& viewer, const ColumnBuffers& columnBuffers,
                            const world::RowDistanceTable& rowDistanceTable) {
  return FrameFitsFastComposition(viewer, rowDistanceTable) &&
         (columnBuffers.fitFastComposition ||
          ColumnsFitFastComposition(columnBuffers, 0, kColumns));
}

bool ColumnsFitFastComposition(const ColumnBuffers& columnBuffers, int firstColumn, int endColumn) {
  bool fits = true;
  for (auto col = static_cast<std::size_t>(firstColumn); col < static_cast<std::size_t>(endColumn);
       ++col) {
    // Bitwise, not short-circuit: every column is read anyway, and without branches the loop
    // vectorises.
    fits &= static_cast<bool>(int{Within(columnBuffers.rayX[col], kLargestRayComponent)} &
                              int{Within(columnBuffers.rayY[col], kLargestRayComponent)} &
                              int{WallFits(columnBuffers, col)});
  }
  return fits;
}

void PrepareColumns(const motion::Viewer& viewer, const ColumnBuffers& columnBuffers,
                    const world::RowDistanceTable& rowDistanceTable, const TexelBytes& texels,
                    ComposeColumns& columns, int firstColumn, int endColumn) {
  for (auto col = static_cast<std::size_t>(firstColumn); col < static_cast<std::size_t>(endColumn);
       ++col) {
    const std::int32_t top = columnBuffers.wallTop[col];
    const std::int32_t bottom = columnBuffers.wallBottom[col];
    const bool hasWall = top < bottom;
    const std::int32_t span = hasWall ? bottom - top : 1;
    columns.rayX[col] = columnBuffers.rayX[col];
    columns.rayY[col] = columnBuffers.rayY[col];
    columns.wallTop[col] = top;
    columns.wallBottom[col] = bottom;
    columns.wallBase[col] = hasWall
                                ? columnBuffers.texU[col] * world::kTextureSize +
                                      columnBuffers.wallTexture[col] * TexelBytes::kTexelsPerTexture
                                : 0;
    columns.span[col] = span;
    // A span of more than 32 rows gains less than one texture row per screen row.
    const bool taller = span > kTexelRowsPerWall;
    columns.stepQuotient[col] = taller ? 0 : kTexelRowsPerWall / span;
    columns.stepRemainder[col] = taller ? kTexelRowsPerWall : kTexelRowsPerWall % span;
  }
  columns.floorOffsetX = viewer.floorOffsetX;
  columns.floorOffsetY = viewer.floorOffsetY;
  columns.rowDistance = rowDistanceTable.rows.data();
  columns.texels = texels.bytes.data();
}

}  // namespace render
