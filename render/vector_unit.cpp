#include "render/vector_unit.h"

#include <array>

namespace render {

namespace {

// Every unit, the fastest first: the first that this processor has is the one that runs.
constexpr std::array kFastestFirst{VectorUnit::Avx2Fma, VectorUnit::Portable};

}  // namespace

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
  for (const VectorUnit unit : kFastestFirst) {
    if (HasVectorUnit(unit)) return unit;
  }
  return VectorUnit::Portable;
}

}  // namespace render
