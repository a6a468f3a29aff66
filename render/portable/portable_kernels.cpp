// The portable kernels (render/private/kernels.h): the cast's four columns one after the
// other, and the composition eight pixels of a row at a time, each by the scalar steps.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "render/private/cast_kernels.h"
#include "render/private/compose_kernels.h"
#include "render/private/fast_composer.h"
#include "render/private/fast_numeric.h"
#include "render/private/frame_target.h"
#include "render/private/kernels.h"
#include "render/render_constants.h"

namespace render::portable {

namespace {

// The cast's kernels: each column as cast_detail::SetUpRay and cast_detail::FinishColumn do it.
int SetUpRays(const cast_detail::Starting& starting, std::size_t col, cast_detail::Rays& rays) {
  int fits = 0;
  for (std::size_t lane = 0; lane < kCastLanes; ++lane) {
    if (cast_detail::SetUpRay(starting, col + lane, rays)) fits |= 1 << lane;
  }
  return fits;
}

int FinishColumns(const cast_detail::Finishing& finishing, const cast_detail::Rays& rays,
                  std::size_t col, ColumnBuffers& buffers) {
  int exact = 0;
  for (std::size_t lane = 0; lane < kCastLanes; ++lane) {
    const std::size_t at = col + lane;
    if (rays.hitDistance[at] > 0 && cast_detail::FinishColumn(finishing, rays, at, buffers)) {
      exact |= 1 << lane;
    }
  }
  return exact;
}

int TextureColumns(double position, const float* rx, const float* ry, const float* invDepth,
                   std::int16_t* texU) {
  int fits = 0;
  for (int lane = 0; lane < kCastLanes; ++lane) {
    if (cast_detail::TextureColumn(position, rx[lane], ry[lane], invDepth[lane], texU[lane])) {
      fits |= 1 << lane;
    }
  }
  return fits;
}

// The composition's kernel and its steps.
using compose_detail::kLanes;

// The texture row and its remainder of (r - wallTop) x 32 / span at row r, rounded down
// (the numerator is negative above the wall), so that stepping row by row stays exact.
struct WallStep {
  std::int32_t texV;
  std::int32_t remainder;
};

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
                           const WallStep& wall) {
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
  return {.texV = texV, .remainder = remainder};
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

void ComposeBlock(FrameTarget target, const ComposeColumns& columns, FrameBlock block) {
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
      target.Store(r * kRowStride + group, word);
    }
  }
}

}  // namespace

void InitKernels(Kernels& kernels) {
  kernels.setUpRays = SetUpRays;
  kernels.finishColumns = FinishColumns;
  kernels.textureColumns = TextureColumns;
  kernels.composeBlock = ComposeBlock;
}

}  // namespace render::portable
