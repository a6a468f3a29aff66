#include "render/vector_unit.h"

#if MAZEWALK_AVX512_KERNELS
#include <cpuid.h>

#include <cstdint>
#endif

namespace render {

namespace {

#if MAZEWALK_AVX512_KERNELS
// Whether the system saves and restores the 512-bit state on a switch of task: XCR0's bits for
// SSE and AVX (1, 2), the mask registers (5) and both halves of the zmm registers (6, 7). A
// processor may have the instructions with the system leaving this state off.
bool SystemSavesZmmState() {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0) return false;
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  constexpr std::uint32_t kZmmState = 0b1110'0110;
  return (low & kZmmState) == kZmmState;
}
#endif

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
    case VectorUnit::Avx512:
#if MAZEWALK_AVX512_KERNELS
      __builtin_cpu_init();
      return HasVectorUnit(VectorUnit::Avx2Fma) && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
             SystemSavesZmmState();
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
