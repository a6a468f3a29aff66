// The fast path's kernels for processors with AVX2 and FMA (render/kernels.h), each the vector
// form of the portable one, by the same argument and with the same guard. Built for x86-64
// only, and called only where the processor has the instructions, so the program still runs
// on every x86-64.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/cast_kernels.h"
#include "render/fast_composer.h"
#include "render/frame_target.h"

// A kernel built for AVX2 and FMA whatever the rest of the build targets, and its steps,
// inlined into it: an out-of-line call would pass their vectors in memory.
#define MAZEWALK_AVX2 __attribute__((target("avx2,fma")))
#define MAZEWALK_AVX2_STEP __attribute__((target("avx2,fma"), always_inline)) inline

namespace render::avx2 {

int SetUpRays(const cast_detail::Starting& starting, std::size_t col, cast_detail::Rays& rays);
int FinishColumns(const cast_detail::Finishing& finishing, const cast_detail::Rays& rays,
                  std::size_t col, ColumnBuffers& buffers);
int TextureColumns(double position, const float* rx, const float* ry, const float* invDepth,
                   std::int16_t* texU);
void ComposeBlock(FrameTarget target, const ComposeColumns& columns, FrameBlock block);

}  // namespace render::avx2
