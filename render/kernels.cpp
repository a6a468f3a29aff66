/*
 * Matches the processor to a table of kernel function pointers. Detection asks the CPU for its
 * features, and the table starts out wholly portable before a vector unit's entries replace it, so
 * no pointer stays null. A build without the AVX2 kernels reports only the portable unit.
 */
#include "render/kernels.h"

#include "render/portable/portable_kernels.h"
#if MAZEWALK_AVX2_KERNELS
#include "render/avx2/avx2_kernels.h"
#endif

namespace render {

bool HasVectorUnit(VectorUnit unit) {
  switch (unit) {
    case VectorUnit::Portable:
      return true;
    case VectorUnit::Avx2Fma:
#if MAZEWALK_AVX2_KERNELS
      __builtin_cpu_init();
      // Both features are required: a processor with AVX2 but no FMA falls back to the portable
      // kernels.
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
      return false;
#endif
  }
  return false;
}

VectorUnit DetectVectorUnit() {
  return HasVectorUnit(VectorUnit::Avx2Fma) ? VectorUnit::Avx2Fma : VectorUnit::Portable;
}

Kernels KernelsFor(VectorUnit unit) {
  Kernels kernels;
  kernels.setUpRays = portable::SetUpRays;
  kernels.finishColumns = portable::FinishColumns;
  kernels.textureColumns = portable::TextureColumns;
  kernels.composeBlock = portable::ComposeBlock;
#if MAZEWALK_AVX2_KERNELS
  if (unit == VectorUnit::Avx2Fma) {
    // Set only together with the AVX2 entries, so the field names the kernels really in the table.
    kernels.unit = unit;
    kernels.setUpRays = avx2::SetUpRays;
    kernels.finishColumns = avx2::FinishColumns;
    kernels.textureColumns = avx2::TextureColumns;
    kernels.composeBlock = avx2::ComposeBlock;
  }
#else
  static_cast<void>(unit);  // no other unit in this build
#endif
  return kernels;
}

}  // namespace render
