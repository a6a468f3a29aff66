/*
 * Recomputes both texel coordinates of one floor pixel in Real, so a kernel pays for the wider
 * arithmetic only on pixels whose double sum ties.
 */
#include "render/private/compose_kernels.h"

#include <cstddef>

#include "render/render_constants.h"
#include "runtime/numeric.h"

namespace render::compose_detail {

using runtime::Real;

std::uint8_t ExactFloorByte(const ComposeColumns& columns, int col, float d) {
  const std::size_t lane = static_cast<std::size_t>(col);
  // Masking after rounding wraps negative coordinates too: -1 becomes kTexelMask, the last texel.
  const std::int32_t i =
      runtime::RoundToInt32(Real(columns.rayX[lane]) * Real(d) + Real(columns.floorOffsetX)) &
      kTexelMask;
  const std::int32_t j =
      runtime::RoundToInt32(Real(columns.rayY[lane]) * Real(d) + Real(columns.floorOffsetY)) &
      kTexelMask;
  return columns.texels[TexelBytes::kFloorSection + i + (j << kTexelRowShift)];
}

}  // namespace render::compose_detail
