// The fast path's kernels, one table per vector unit (as a codec's DSP set-up). Each kernel
// kind's signature is written once, here; each unit has one init, in its own folder, that puts
// its kernels into the table: the portable unit's (portable/) fills every entry, a vector
// unit's (avx2/, avx512/) overrides the entries it has kernels of its own for. KernelsFor calls
// them in that order; it is the one place that knows which instructions run, and the renderer asks
// it once, for the unit DetectVectorUnit finds. Nothing here includes a unit's folder: the units
// include this.
//
// A unit is added by: its value in VectorUnit and its place among the fastest first in
// kVectorUnits (vector_unit.h), the one list that the detection, the kernel tests and the
// kernel benchmark go through; its case in HasVectorUnit (vector_unit.cpp) and in the switches
// that name it (the compiler points to each); its folder, built in render/CMakeLists.txt, whose
// init, declared below, assigns its kernels into the table (the assignment checks each one's
// signature); and its line in KernelsFor (kernels.cpp).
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

// The cast's set-up: the ray components and each axis's first boundary distance and step.
using SetUpRaysKernel = int(const cast_detail::Starting& starting, std::size_t col,
                            cast_detail::Rays& rays);
// The cast's last steps: invDepth, wallTop, wallBottom, texU and wallTexture, stored (a lane
// whose guard fired is cast again by the reference, which overwrites all of its fields).
using FinishColumnsKernel = int(const cast_detail::Finishing& finishing,
                                const cast_detail::Rays& rays, std::size_t col,
                                ColumnBuffers& buffers);
// texU alone, from the exact x + y of the viewer (the step of finishColumns that its own tests
// trip).
using TextureColumnsKernel = int(double position, const float* rx, const float* ry,
                                 const float* invDepth, std::int16_t* texU);
// One block of the composition, into display memory (which the caller has selected) or a frame
// of its own.
using ComposeBlockKernel = void(FrameTarget target, const ComposeColumns& columns,
                                FrameBlock block);

struct Kernels {
  VectorUnit unit = VectorUnit::Portable;  // set by KernelsFor, not by the inits
  SetUpRaysKernel* setUpRays = nullptr;
  FinishColumnsKernel* finishColumns = nullptr;
  TextureColumnsKernel* textureColumns = nullptr;
  ComposeBlockKernel* composeBlock = nullptr;
};

// The kernels of `unit`, which must be one that HasVectorUnit reports.
Kernels KernelsFor(VectorUnit unit);

// Each unit's init. The portable kernels: plain C++ on every platform, the reference against
// which the tests hold every vector unit's kernels, and the kernels where a processor has no
// vector unit the build knows.
namespace portable {
void InitKernels(Kernels& kernels);
}
// The kernels for AVX2 and FMA, each the vector form of the portable one, by the same argument
// and with the same guard: built for x86-64 only, and run only where the processor has them.
namespace avx2 {
void InitKernels(Kernels& kernels);
}
// The kernels for AVX-512, put in over the AVX2 unit's (whose instructions such a processor has
// too) for the entries where sixteen lanes and byte permutes pay: built for x86-64 only, and run
// only where the processor has them and the system saves their registers.
namespace avx512 {
void InitKernels(Kernels& kernels);
}

}  // namespace render
