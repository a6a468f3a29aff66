// What the steps of the fast cast share, and the vector form of its last steps. Internal to
// render/.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "render/column_buffers.h"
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

// Columns col ... col + 3 set up at once: the ray components and the first boundary distance
// and step of each axis, by the same steps as RayComponent and FirstBoundaryDistance on four
// lanes. Returns the lanes whose guards did not fire.
int SetUpFourAvx2(const Starting& starting, std::size_t col, Rays& rays);

// The viewer's values that every column's last steps use.
struct Finishing {
  double position;  // x + y, exact (when not, every column goes to the reference)
  double aboveEye;  // bobHeight + 800 and 800 - bobHeight, int16 sums
  double belowEye;
};

// Columns col ... col + 3 finished at once: invDepth, wallTop, wallBottom, texU and
// wallTexture, by the same steps as the scalar ones (fast_cast_steps.h) on four lanes. Returns
// the lanes (bit k for col + k) whose values are the reference's and stored; the others are
// left for the reference to cast again.
int FinishFourAvx2(const Finishing& finishing, const Rays& rays, std::size_t col,
                   ColumnBuffers& buffers);

// texU of four lanes, as TextureColumn gives it; returns the lanes whose guard did not fire.
int TextureColumnsAvx2(double position, const float* rx, const float* ry, const float* invDepth,
                       std::int16_t* texU);

}  // namespace render::cast_detail
