// The fast path's kernels, one table per vector unit (as a codec's DSP set-up): KernelsFor
// fills it with the portable kernels (portable/) and overrides the entries that the vector
// unit has its own of (avx2/). It is the one place that knows which instructions run; the
// renderer asks it once, for the unit DetectVectorUnit finds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/vector_unit.h"

namespace render {

struct ColumnBuffers;
struct ComposeColumns;
struct FrameBlock;
class FrameTarget;
namespace cast_detail {
struct Finishing;
struct Rays;
struct Starting;
}  // namespace cast_detail

// The columns one call of a cast kernel takes: col ... col + 3. Each returns the lanes (bit k
// for col + k) whose guards did not fire, whose values are then the reference's.
inline constexpr int kCastLanes = 4;

struct Kernels {
  VectorUnit unit = VectorUnit::Portable;
  // The cast's set-up: the ray components and each axis's first boundary distance and step.
  int (*setUpRays)(const cast_detail::Starting& starting, std::size_t col,
                   cast_detail::Rays& rays) = nullptr;
  // The cast's last steps: invDepth, wallTop, wallBottom, texU and wallTexture, stored (a lane
  // whose guard fired is cast again by the reference, which overwrites all of its fields).
  int (*finishColumns)(const cast_detail::Finishing& finishing, const cast_detail::Rays& rays,
                       std::size_t col, ColumnBuffers& buffers) = nullptr;
  // texU alone, from the exact x + y of the viewer (the step of finishColumns that its own
  // tests trip).
  int (*textureColumns)(double position, const float* rx, const float* ry, const float* invDepth,
                        std::int16_t* texU) = nullptr;
  // One block of the composition, into display memory (which the caller has selected) or a
  // frame of its own.
  void (*composeBlock)(FrameTarget target, const ComposeColumns& columns,
                       FrameBlock block) = nullptr;
};

// Whether this processor has the unit's instructions (and this build its kernels).
bool HasVectorUnit(VectorUnit unit);
// The fastest unit this processor has.
VectorUnit DetectVectorUnit();
// The kernels of `unit`, which must be one that HasVectorUnit reports.
Kernels KernelsFor(VectorUnit unit);

}  // namespace render
