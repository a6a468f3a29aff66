#include "render/fast_composer.h"

#include <cmath>
#include <cstddef>

#include "render/compose_kernels.h"
#include "render/fast_numeric.h"
#include "render/render_constants.h"
#include "render/vector_unit.h"
#include "runtime/numeric.h"
#include "runtime/run_time.h"

namespace render {

namespace {

using compose_detail::kLanes;
using runtime::Real;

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

// Sky: rx x d of two float32 values has at most 48 significant bits, so the double product is
// exact, as the extended one is, and both round the same exact value once to an integer. (Every
// value the composition rounds lies within +-2^22: FastCompositionApplies.)
std::int32_t SkyIndex(const ComposeColumns& columns, int col, double d) {
  const std::size_t lane = static_cast<std::size_t>(col);
  const std::int32_t i = RoundDoubleToInt32(double(columns.rayX[lane]) * d) & kTexelMask;
  const std::int32_t j = RoundDoubleToInt32(double(columns.rayY[lane]) * d) & kTexelMask;
  return TexelBytes::kSkySection + i + (j << kTexelRowShift);
}

// Floor: the reference rounds the exact sum rx x d + offset twice (to 64 bits, then to an
// integer); the double sum rounds it once (to 53 bits). Half-integers are doubles and rounding
// is monotone, so where the double sum is not a half-integer both land on the same integer.
// Guard: a double sum exactly half-way between integers; then the extended sum decides.
bool FloorCoordinate(double product, float offset, std::int32_t& rounded) {
  const double sum = product + double(offset);
  rounded = RoundDoubleToInt32(sum);
  return std::fabs(sum - double(rounded)) != 0.5;
}

std::uint8_t PortablePixel(const ComposeColumns& columns, int col, int r, float d,
                           const compose_detail::WallStep& wall) {
  const std::size_t lane = static_cast<std::size_t>(col);
  if (r < columns.wallTop[lane]) return columns.texels[SkyIndex(columns, col, d)];
  if (r < columns.wallBottom[lane]) return columns.texels[columns.wallBase[lane] + wall.texV];
  std::int32_t i = 0;
  std::int32_t j = 0;
  if (!FloorCoordinate(double(columns.rayX[lane]) * double(d), columns.floorOffsetX, i) ||
      !FloorCoordinate(double(columns.rayY[lane]) * double(d), columns.floorOffsetY, j)) {
    return compose_detail::ExactFloorByte(columns, col, d);
  }
  return columns
      .texels[TexelBytes::kFloorSection + (i & kTexelMask) + ((j & kTexelMask) << kTexelRowShift)];
}

}  // namespace

VectorUnit DetectVectorUnit() {
#if MAZEWALK_X86_VECTOR_UNITS
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return VectorUnit::Avx2Fma;
#endif
  return VectorUnit::Portable;
}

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
         ColumnsFitFastComposition(columnBuffers, 0, kColumns);
}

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

void ComposeBlock(runtime::RunTime& rt, const ComposeColumns& columns, FrameBlock block,
                  VectorUnit unit) {
  if (unit == VectorUnit::Avx2Fma) {
    compose_detail::ComposeBlockAvx2(rt, columns, block);
  } else {
    compose_detail::ComposeBlockPortable(rt, columns, block);
  }
}

namespace compose_detail {

// Rounded down, unlike C++'s division: above the wall the numerator is negative.
WallStep WallStepAt(const ComposeColumns& columns, int col, int r) {
  const std::size_t lane = static_cast<std::size_t>(col);
  const std::int32_t span = columns.span[lane];
  const std::int32_t numerator = (r - columns.wallTop[lane]) * kTexelRowsPerWall;
  std::int32_t texV = numerator / span;
  std::int32_t remainder = numerator % span;
  if (remainder < 0) {
    remainder += span;
    --texV;
  }
  return {texV, remainder};
}

std::uint8_t ExactFloorByte(const ComposeColumns& columns, int col, float d) {
  const std::size_t lane = static_cast<std::size_t>(col);
  const std::int32_t i =
      runtime::RoundToInt32(Real(columns.rayX[lane]) * Real(d) + Real(columns.floorOffsetX)) &
      kTexelMask;
  const std::int32_t j =
      runtime::RoundToInt32(Real(columns.rayY[lane]) * Real(d) + Real(columns.floorOffsetY)) &
      kTexelMask;
  return columns.texels[TexelBytes::kFloorSection + i + (j << kTexelRowShift)];
}

// The texture row advances by 32 / span per screen row, carried as quotient and remainder:
// the same integers as dividing (r - wallTop) x 32 by span on every row.
void StepWall(const ComposeColumns& columns, int col, WallStep& wall) {
  const std::size_t lane = static_cast<std::size_t>(col);
  wall.texV += columns.stepQuotient[lane];
  wall.remainder += columns.stepRemainder[lane];
  if (wall.remainder >= columns.span[lane]) {
    wall.remainder -= columns.span[lane];
    ++wall.texV;
  }
}

void ComposeBlockPortable(runtime::RunTime& rt, const ComposeColumns& columns, FrameBlock block) {
  const int firstRow = block.firstRow;
  const int endRow = block.endRow;
  for (int group = block.firstColumn; group < block.endColumn; group += kLanes) {
    WallStep walls[kLanes];
    for (int lane = 0; lane < kLanes; ++lane)
      walls[lane] = WallStepAt(columns, group + lane, firstRow);
    for (int r = firstRow; r < endRow; ++r) {
      const float d = columns.rowDistance[r];
      std::uint64_t word = 0;
      for (int lane = 0; lane < kLanes; ++lane) {
        const std::uint64_t byte = PortablePixel(columns, group + lane, r, d, walls[lane]);
        word |= byte << (8 * lane);
        StepWall(columns, group + lane, walls[lane]);
      }
      rt.WriteEightBytesAt(r * kRowStride + group, word);
    }
  }
}

}  // namespace compose_detail

}  // namespace render
