#include "render/private/kernels.h"

namespace render {

Kernels KernelsFor(VectorUnit unit) {
  Kernels kernels;
  portable::InitKernels(kernels);
#if MAZEWALK_AVX2_KERNELS
  if (unit == VectorUnit::Avx2Fma) avx2::InitKernels(kernels);
#endif
  kernels.unit = unit;
  return kernels;
}

}  // namespace render
