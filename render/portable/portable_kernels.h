// The portable kernels of the fast path (render/kernels.h): plain C++ on every platform, the
// reference against which the tests hold every vector unit's kernels, and the kernels where
// a processor has no vector unit the build knows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/cast_kernels.h"
#include "render/fast_composer.h"
#include "render/frame_target.h"

namespace render::portable {

// The cast's kernels: four columns by the scalar steps of fast_cast_steps.h, each column as
// cast_detail::SetUpRay and cast_detail::FinishColumn do it.
int SetUpRays(const cast_detail::Starting& starting, std::size_t col, cast_detail::Rays& rays);
int FinishColumns(const cast_detail::Finishing& finishing, const cast_detail::Rays& rays,
                  std::size_t col, ColumnBuffers& buffers);
int TextureColumns(double position, const float* rx, const float* ry, const float* invDepth,
                   std::int16_t* texU);

// The composition of a block eight pixels at a time, each pixel by the scalar steps.
void ComposeBlock(FrameTarget target, const ComposeColumns& columns, FrameBlock block);

}  // namespace render::portable
