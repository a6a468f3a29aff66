#include "render/private/kernels.h"

namespace render {

Kernels KernelsFor([[maybe_unused]] VectorUnit unit) {
  Kernels kernels;
  portable::InitKernels(kernels);
#if MAZEWALK_AVX2_KERNELS
  if (unit == VectorUnit::Avx2Fma) avx2::InitKernels(kernels);
#endif
  return kernels;
}

}  // namespace render
