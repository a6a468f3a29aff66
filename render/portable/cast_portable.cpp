// The cast's portable kernels: four columns one after the other, each by the scalar steps.
#include "render/cast_kernels.h"
#include "render/kernels.h"
#include "render/portable/portable_kernels.h"

namespace render::portable {

int SetUpRays(const cast_detail::Starting& starting, std::size_t col, cast_detail::Rays& rays) {
  int fits = 0;
  for (std::size_t lane = 0; lane < kCastLanes; ++lane) {
    // Lanes 0, 1 and 3 fitting gives 1 + 2 + 8 = 11; the clear bit 2 marks column col + 2 for the
    // reference.
    if (cast_detail::SetUpRay(starting, col + lane, rays)) fits |= 1 << lane;
  }
  return fits;
}

int FinishColumns(const cast_detail::Finishing& finishing, const cast_detail::Rays& rays,
                  std::size_t col, ColumnBuffers& buffers) {
  int exact = 0;
  for (std::size_t lane = 0; lane < kCastLanes; ++lane) {
    const std::size_t at = col + lane;
    // The distance test comes first and short-circuits: a column without a positive hit distance
    // is never finished here, and its clear bit reports it.
    if (rays.hitDistance[at] > 0 && cast_detail::FinishColumn(finishing, rays, at, buffers)) {
      exact |= 1 << lane;
    }
  }
  return exact;
}

// There is no column argument: the pointers must already stand at the group's first column, with
// four elements behind each.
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

}  // namespace render::portable
