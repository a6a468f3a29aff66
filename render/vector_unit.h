// The vector units the fast path has kernels for, and which of them this processor has: all
// that the rest of the program sees of the kernels (the renderer reports the one it runs, the
// version text names it). The kernels themselves are render/'s own (private/kernels.h).
#pragma once

#include <array>

namespace render {

enum class VectorUnit {
  Portable,  // plain C++ (on x86-64, its baseline: SSE2 scalar doubles)
  Avx2Fma,   // eight float32 lanes and fused multiply-add
  Avx512,    // sixteen float32 lanes and byte permutes (F, BW, DQ, VL, VBMI), over AVX2 and FMA
};

// Every unit, the fastest first: the order the detection tries them in, and the one list that
// the kernel tests and the kernel benchmark go through.
inline constexpr std::array kVectorUnits{VectorUnit::Avx512, VectorUnit::Avx2Fma,
                                         VectorUnit::Portable};

// Whether this processor has the unit's instructions (and this build its kernels).
bool HasVectorUnit(VectorUnit unit);
// The fastest unit this processor has.
VectorUnit DetectVectorUnit();

}  // namespace render
