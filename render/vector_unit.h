// The vector units the fast path has kernels for; render/kernels.h chooses among them.
#pragma once

// x86-64 has SSE2 always, and AVX2 and FMA where the processor has them; the fast steps use
// its scalar conversions (fast_numeric.h) and, on such processors, the AVX2 kernels (avx2/).
// Elsewhere (WebAssembly, arm64) the portable kernels are the only ones, and the portable
// steps round with the C++ builtin instead.
#if defined(__x86_64__)
#define MAZEWALK_X86_VECTOR_UNITS 1
#else
#define MAZEWALK_X86_VECTOR_UNITS 0
#endif

namespace render {

enum class VectorUnit {
  Portable,  // plain C++ (on x86-64, its baseline: SSE2 scalar doubles)
  Avx2Fma,   // eight float32 lanes and fused multiply-add
};

}  // namespace render
