#include "render/vector_unit.h"

namespace render {

bool HasVectorUnit(VectorUnit unit) {
  switch (unit) {
    case VectorUnit::Portable:
      return true;
    case VectorUnit::Avx2Fma:
#if MAZEWALK_AVX2_KERNELS
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
      return false;
#endif
  }
  return false;
}

VectorUnit DetectVectorUnit() {
  for (const VectorUnit unit : kVectorUnits) {
    if (HasVectorUnit(unit)) return unit;
  }
  return VectorUnit::Portable;
}

}  // namespace render
