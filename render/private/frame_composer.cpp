#include "render/private/frame_composer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "pc/facts.h"
#include "render/render_constants.h"
#include "runtime/numeric.h"
#include "runtime/run_time.h"
#include "world/lookup_tables.h"
#include "world/texture_atlas.h"

namespace render {

namespace {

using runtime::Real;

// One column's values, fetched once before its rows.
struct Column {
  std::int16_t wallTop;
  std::int16_t wallBottom;
  std::int16_t texU;
  std::int16_t wallTexture;
  Real rx;
  Real ry;
  std::int16_t span;
};

Column FetchColumn(const ColumnBuffers& buffers, std::size_t col) {
  Column column{};
  column.wallTop = buffers.wallTop[col];
  column.wallBottom = buffers.wallBottom[col];
  column.texU = buffers.texU[col];
  column.wallTexture = buffers.wallTexture[col];
  column.rx = buffers.rayX[col];
  column.ry = buffers.rayY[col];
  column.span = runtime::Wrap16(column.wallBottom - column.wallTop);
  return column;
}

// The AND is taken on the two's-complement integer, so the texture repeats in both directions.
std::int32_t WrapTexel(Real coordinate) {
  return runtime::RoundToInt32(coordinate) & kTexelMask;
}

// The byte store keeps a texel's low eight bits. The inverted rings' texels are negative, so
// they land on the colour table's top entries, which the mode set leaves black: those walls
// show black rings.
std::uint8_t WallByte(std::int16_t texel) {
  return static_cast<std::uint8_t>(texel);
}

// The rows of a column split into three runs by the signed tests r < wallTop and
// r < wallBottom, so each run is drawn without a per-pixel test.
struct RowRuns {
  std::int32_t skyEnd;
  std::int32_t wallEnd;
};

RowRuns RunsOf(const Column& column) {
  const std::int32_t skyEnd = std::clamp<std::int32_t>(column.wallTop, 0, kRows);
  const std::int32_t wallEnd = std::clamp<std::int32_t>(column.wallBottom, skyEnd, kRows);
  return {.skyEnd = skyEnd, .wallEnd = wallEnd};
}

class ColumnPainter {
 public:
  ColumnPainter(runtime::RunTime& rt, const motion::Viewer& viewer,
                const world::RowDistanceTable& rowDistances, const world::TextureAtlas& atlas)
      : rt_(rt),
        floorOffsetX_(viewer.floorOffsetX),
        floorOffsetY_(viewer.floorOffsetY),
        rowDistances_(rowDistances),
        atlas_(atlas) {}

  void Paint(const Column& column, std::int32_t col) {
    const RowRuns runs = RunsOf(column);
    std::int32_t pixelOffset = col;
    for (std::int32_t r = 0; r < runs.skyEnd; ++r, pixelOffset += kRowStride) {
      rt_.WriteByteAt(pixelOffset, SkyValue(column, r));
    }
    pixelOffset = PaintWall(column, runs, pixelOffset);
    for (std::int32_t r = runs.wallEnd; r < kRows; ++r, pixelOffset += kRowStride) {
      rt_.WriteByteAt(pixelOffset, FloorValue(column, r));
    }
  }

 private:
  Real DistanceOf(std::int32_t r) const { return rowDistances_.rows[static_cast<std::size_t>(r)]; }

  // The sky takes no floor offset, so it turns with the view but does not travel with it.
  std::int16_t SkyValue(const Column& column, std::int32_t r) const {
    const Real d = DistanceOf(r);
    const std::int32_t i = WrapTexel(column.rx * d);
    const std::int32_t j = WrapTexel(column.ry * d);
    return runtime::Wrap16(atlas_.Texel(i, j, kSkyAndFloorTexture) + kSkyBase);
  }

  // texV = ((r - wallTop) x 32) div span, in 32-bit arithmetic: close to a wall the product
  // reaches 42272, beyond int16. Both operands are non-negative, so the quotient is the floor
  // of the exact one, 0 ... 31. It is divided once for the first wall row and then carried
  // from row to row as quotient and remainder, which gives the same integers without a
  // division per pixel. (A wall row exists only when span >= 1; a cast's spans stay below
  // 2400 rows, far from the int16 wrap.)
  std::int32_t PaintWall(const Column& column, const RowRuns& runs, std::int32_t pixelOffset) {
    if (runs.skyEnd >= runs.wallEnd) return pixelOffset;
    const std::int32_t span = column.span;
    const std::int32_t numerator = (runs.skyEnd - column.wallTop) * kTexelRowsPerWall;
    std::int32_t texV = numerator / span;
    std::int32_t remainder = numerator % span;
    for (std::int32_t r = runs.skyEnd; r < runs.wallEnd; ++r, pixelOffset += kRowStride) {
      rt_.WriteByteAt(pixelOffset, WallByte(atlas_.Texel(texV, column.texU, column.wallTexture)));
      remainder += kTexelRowsPerWall;
      while (remainder >= span) {
        remainder -= span;
        ++texV;
      }
    }
    return pixelOffset;
  }

  std::int16_t FloorValue(const Column& column, std::int32_t r) const {
    const Real d = DistanceOf(r);
    const std::int32_t i = WrapTexel(column.rx * d + floorOffsetX_);
    const std::int32_t j = WrapTexel(column.ry * d + floorOffsetY_);
    return runtime::Wrap16(atlas_.Texel(i, j, kSkyAndFloorTexture) + kFloorBase);
  }

  runtime::RunTime& rt_;
  Real floorOffsetX_;
  Real floorOffsetY_;
  const world::RowDistanceTable& rowDistances_;
  const world::TextureAtlas& atlas_;
};

template <typename Array>
bool SameArrayBits(const Array& a, const Array& b) {
  return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

bool SameFloatBits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

}  // namespace

bool SameBits(const motion::Viewer& a, const motion::Viewer& b) {
  return SameFloatBits(a.x, b.x) && SameFloatBits(a.y, b.y) && SameFloatBits(a.angle, b.angle) &&
         SameFloatBits(a.floorOffsetX, b.floorOffsetX) &&
         SameFloatBits(a.floorOffsetY, b.floorOffsetY) && SameFloatBits(a.fracX, b.fracX) &&
         SameFloatBits(a.fracY, b.fracY) && a.bobPhase == b.bobPhase && a.bobHeight == b.bobHeight;
}

// The fast composition's guard flag is left out: it picks the path, not the bytes.
bool SameBits(const ColumnBuffers& a, const ColumnBuffers& b) {
  return SameArrayBits(a.wallTop, b.wallTop) && SameArrayBits(a.wallBottom, b.wallBottom) &&
         SameArrayBits(a.texU, b.texU) && SameArrayBits(a.wallTexture, b.wallTexture) &&
         SameArrayBits(a.rayX, b.rayX) && SameArrayBits(a.rayY, b.rayY);
}

bool SameBits(const world::RowDistanceTable& a, const world::RowDistanceTable& b) {
  return SameArrayBits(a.rows, b.rows);
}

void ComposeFrame(runtime::RunTime& rt, const motion::Viewer& viewer,
                  const ColumnBuffers& columnBuffers,
                  const world::RowDistanceTable& rowDistanceTable,
                  const world::TextureAtlas& textureAtlas) {
  // Selected on every call: the keyboard poll selects the BIOS data segment in between.
  rt.SetByteSegment(pc::kDisplaySegment);
  ColumnPainter painter(rt, viewer, rowDistanceTable, textureAtlas);
  for (std::int32_t col = 0; col < kColumns; ++col) {
    painter.Paint(FetchColumn(columnBuffers, static_cast<std::size_t>(col)), col);
  }
}

}  // namespace render
