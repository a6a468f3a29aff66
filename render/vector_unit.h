// The instructions a fast step may use, found once from the processor's features.
#pragma once

// The AVX2 kernels (cast_avx2.cpp, compose_avx2.cpp) and the SSE2 conversions are built for
// x86-64 only. Elsewhere (WebAssembly, arm64) DetectVectorUnit finds no other unit than the
// portable steps, which round with the C++ builtin instead.
#if defined(__x86_64__)
#define MAZEWALK_X86_VECTOR_UNITS 1
// A kernel built for AVX2 and FMA whatever the rest of the build targets, and its steps,
// inlined into it: an out-of-line call would pass their vectors in memory.
#define MAZEWALK_AVX2 __attribute__((target("avx2,fma")))
#define MAZEWALK_AVX2_STEP __attribute__((target("avx2,fma"), always_inline)) inline
#else
#define MAZEWALK_X86_VECTOR_UNITS 0
#endif

namespace render {

enum class VectorUnit {
  Portable,  // x86-64's baseline: SSE2 scalar doubles
  Avx2Fma,   // eight float32 lanes and fused multiply-add
};

VectorUnit DetectVectorUnit();

}  // namespace render
