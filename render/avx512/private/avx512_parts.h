// What the AVX-512 unit's files share: the target of their kernels, and the part of the unit's
// init (avx512::InitKernels, render/private/kernels.h) that each file's kernels go in by.
#pragma once

#include "render/private/kernels.h"

// A kernel built for AVX-512 (F, BW, DQ, VL and VBMI's byte permutes) whatever the rest of the
// build targets, and its steps, inlined into it: an out-of-line call would pass their vectors
// in memory.
#define MAZEWALK_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,avx2,fma")))
#define MAZEWALK_AVX512_STEP                                                       \
  __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,avx2,fma"), \
                 always_inline)) inline

namespace render::avx512 {

// composeBlock (compose_avx512.cpp).
void InitComposeKernels(Kernels& kernels);

}  // namespace render::avx512
