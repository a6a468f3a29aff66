/*
 * Builds one unit's kernel table in layers, later inits overwriting earlier entries.
 */
#include "render/private/kernels.h"

namespace render {

Kernels KernelsFor(VectorUnit unit) {
  Kernels kernels;
  portable::InitKernels(kernels);
#if MAZEWALK_AVX2_KERNELS
  // Avx512 passes here too, so entries its own init leaves alone stay AVX2's.
  if (unit == VectorUnit::Avx2Fma || unit == VectorUnit::Avx512) avx2::InitKernels(kernels);
#endif
#if MAZEWALK_AVX512_KERNELS
  if (unit == VectorUnit::Avx512) avx512::InitKernels(kernels);
#endif
  kernels.unit = unit;
  return kernels;
}

}  // namespace render
