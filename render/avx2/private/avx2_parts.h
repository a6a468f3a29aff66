// What the AVX2 unit's files share: the target of their kernels, and the part of the unit's
// init (avx2::InitKernels, render/private/kernels.h) that each file's kernels go in by.
#pragma once

#include "render/private/kernels.h"

// A kernel built for AVX2 and FMA whatever the rest of the build targets, and its steps,
// inlined into it: an out-of-line call would pass their vectors in memory.
#define MAZEWALK_AVX2 __attribute__((target("avx2,fma")))
#define MAZEWALK_AVX2_STEP __attribute__((target("avx2,fma"), always_inline)) inline

namespace render::avx2 {

// setUpRays, finishColumns and textureColumns (cast_avx2.cpp).
void InitCastKernels(Kernels& kernels);
// composeBlock (compose_avx2.cpp).
void InitComposeKernels(Kernels& kernels);

}  // namespace render::avx2
