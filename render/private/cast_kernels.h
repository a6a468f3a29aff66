// What the fast cast's kernels (render/private/kernels.h) share: the rays of a range of columns,
// the values every column's steps use, and one column's set-up and last steps by the scalar steps
// of fast_cast_steps.h, which the portable kernels run four times and the cast runs on the
// columns of a range left over after the last four. Internal to render/.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "render/column_buffers.h"
#include "render/private/fast_cast_steps.h"
#include "render/render_constants.h"
#include "runtime/numeric.h"
#include "world/texture_atlas.h"
#include "world/world_map.h"

namespace render::cast_detail {

// The rays of a range of columns, each set up, walked and finished in its own loop over the
// range: the divisions of neighbouring columns then overlap instead of each waiting for the
// walk before it, whose last step the processor cannot foresee.
struct Rays {
  std::array<float, kColumns> rx;
  std::array<float, kColumns> ry;
  std::array<float, kColumns> distX;
  std::array<float, kColumns> distY;
  // A near-zero component leaves its step at 0 where the reference keeps an earlier column's
  // value: the walk never steps that axis, so neither value is ever used.
  std::array<float, kColumns> stepX;
  std::array<float, kColumns> stepY;
  // The boundary distance and the cell code of the hit (1 and 0 until a walk sets them).
  std::array<float, kColumns> hitDistance;
  std::array<world::CellCode, kColumns> hitCode;
};

// What every column's set-up uses: the camera terms, the cell fractions and 2048 - fraction on
// each axis in double (used only where it is exact).
struct Starting {
  float rayBaseX;
  float raySpreadX;
  float raySpreadY;
  float rayBaseY;
  float fracX;
  float fracY;
  double numeratorX;
  double numeratorY;
  bool numeratorXExact;
  bool numeratorYExact;
};

// The viewer's values that every column's last steps use.
struct Finishing {
  double position;  // x + y, exact (when not, every column goes to the reference)
  double aboveEye;  // bobHeight + 800 and 800 - bobHeight, int16 sums
  double belowEye;
};

// Column col set up: its ray components and the first boundary distance and step of each
// axis. False: a guard fired.
inline bool SetUpRay(const Starting& starting, std::size_t col, Rays& rays) {
  const auto c = static_cast<std::int16_t>(static_cast<int>(col) - kCentreColumn);
  rays.stepX[col] = 0;
  rays.stepY[col] = 0;
  rays.hitDistance[col] = 1;
  rays.hitCode[col] = 0;
  return RayComponent(starting.rayBaseX, c, starting.raySpreadX, true, rays.rx[col]) &&
         RayComponent(starting.rayBaseY, c, starting.raySpreadY, false, rays.ry[col]) &&
         FirstBoundaryDistance(rays.rx[col], starting.fracX, rays.distX[col], rays.stepX[col]) &&
         FirstBoundaryDistance(rays.ry[col], starting.fracY, rays.distY[col], rays.stepY[col]);
}

// 1 / depth of column col's hit, in float32 (as every last step takes it).
inline float InverseDepth(const Rays& rays, std::size_t col) {
  return kUnitsPerCell / rays.hitDistance[col];
}

// Column col finished and stored: invDepth, wallTop, wallBottom, texU and wallTexture. False:
// a guard fired, and nothing is stored.
inline bool FinishColumn(const Finishing& finishing, const Rays& rays, std::size_t col,
                         ColumnBuffers& buffers) {
  const float invDepth = InverseDepth(rays, col);
  std::int16_t wallTop = 0;
  std::int16_t wallBottom = 0;
  std::int16_t texU = 0;
  if (!WallEdge(finishing.aboveEye, invDepth, -1, kAboveWallTop, wallTop) ||
      !WallEdge(finishing.belowEye, invDepth, 1, kBelowWallBottom, wallBottom) ||
      !TextureColumn(finishing.position, rays.rx[col], rays.ry[col], invDepth, texU)) {
    return false;
  }
  buffers.rayX[col] = rays.rx[col];
  buffers.rayY[col] = rays.ry[col];
  buffers.wallTop[col] = wallTop;
  buffers.wallBottom[col] = wallBottom;
  buffers.texU[col] = texU;
  // code rem 5, the sign following the code, as C++ gives it; 5 is never a faulting divisor.
  buffers.wallTexture[col] = static_cast<std::int16_t>(rays.hitCode[col] % world::kTextureCount);
  return true;
}

}  // namespace render::cast_detail
