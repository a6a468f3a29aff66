// Each kind of the fast path's kernels timed alone, once for each vector unit this processor
// has (Kernel/KIND/UNIT): the same inputs for every unit, the ones the fast cast and
// composition form for the program's first picture, so that a unit's kernel is read against
// the portable one beside it.
#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/bench_program.h"
#include "pc/facts.h"
#include "render/private/cast_kernels.h"
#include "render/private/fast_caster.h"
#include "render/private/fast_composer.h"
#include "render/private/frame_target.h"
#include "render/private/kernels.h"
#include "render/vector_unit.h"

namespace {

using render::kCastLanes;
using render::kColumns;

// The word a unit's benchmarks are named by.
const char* BenchNameOf(render::VectorUnit unit) {
  switch (unit) {
    case render::VectorUnit::Portable:
      return "portable";
    case render::VectorUnit::Avx2Fma:
      return "avx2";
    case render::VectorUnit::Avx512:
      return "avx512";
  }
  return "unknown";
}

// The kernels' inputs: the cast's values for the first picture, its rays set up and walked to
// their walls by the portable kernels, and the composition's column values of its columns.
struct KernelInputs {
  KernelInputs() {
    const render::Kernels portable = render::KernelsFor(render::VectorUnit::Portable);
    const render::CastStart start = render::StartCast(program.viewer);
    starting = render::cast_detail::StartingFor(program.viewer, start);
    if (!render::cast_detail::FinishingFor(program.viewer, finishing)) {
      throw std::logic_error("the first picture's x + y is not exact: its kernels never run");
    }
    std::array<bool, kColumns> needsExact{};
    render::cast_detail::SetUpAndWalk(program.viewer, start, program.state.worldMap, 0, kColumns,
                                      portable, rays, needsExact);
    for (std::size_t col = 0; col < kColumns; ++col) {
      invDepth[col] = render::cast_detail::InverseDepth(rays, col);
    }
    texels = render::BuildTexelBytes(program.state.textureAtlas);
    render::PrepareColumns(program.viewer, program.state.columnBuffers,
                           program.state.rowDistanceTable, texels, columns);
  }

  bench::BenchProgram program;
  render::cast_detail::Starting starting{};
  render::cast_detail::Finishing finishing{};
  render::cast_detail::Rays rays{};
  std::array<float, kColumns> invDepth{};
  render::TexelBytes texels;
  render::ComposeColumns columns{};
};

// Built at the first benchmark that runs (the program's start takes a while), then shared.
const KernelInputs& Inputs() {
  static const KernelInputs inputs;
  return inputs;
}

// Every column of the picture, four at a call of `call`, which returns the lanes whose guards
// held (bit k for col + k). Their share is the counter "kept": a kernel whose guards fire leaves
// its columns to the reference, and would look faster than it is.
template <typename Call>
void TimeCastKernel(benchmark::State& benchState, Call call) {
  for (auto _ : benchState) {
    for (std::size_t col = 0; col < kColumns; col += kCastLanes) {
      benchmark::DoNotOptimize(call(col));
    }
    benchmark::ClobberMemory();
  }
  int kept = 0;
  for (std::size_t col = 0; col < kColumns; col += kCastLanes) {
    kept += std::popcount(static_cast<unsigned>(call(col)));
  }
  benchState.counters["kept"] = double(kept) / kColumns;
  benchState.SetItemsProcessed(benchState.iterations() * kColumns);
}

void SetUpRays(benchmark::State& benchState, const render::Kernels& kernels) {
  const KernelInputs& inputs = Inputs();
  render::cast_detail::Rays rays{};
  TimeCastKernel(benchState,
                 [&](std::size_t col) { return kernels.setUpRays(inputs.starting, col, rays); });
}

void FinishColumns(benchmark::State& benchState, const render::Kernels& kernels) {
  const KernelInputs& inputs = Inputs();
  render::ColumnBuffers buffers;
  TimeCastKernel(benchState, [&](std::size_t col) {
    return kernels.finishColumns(inputs.finishing, inputs.rays, col, buffers);
  });
}

void TextureColumns(benchmark::State& benchState, const render::Kernels& kernels) {
  const KernelInputs& inputs = Inputs();
  std::array<std::int16_t, kColumns> texU{};
  TimeCastKernel(benchState, [&](std::size_t col) {
    return kernels.textureColumns(inputs.finishing.position, &inputs.rays.rx[col],
                                  &inputs.rays.ry[col], &inputs.invDepth[col], &texU[col]);
  });
}

// The whole frame as one block, into a frame of its own (as a frame in flight's).
void ComposeBlock(benchmark::State& benchState, const render::Kernels& kernels) {
  const KernelInputs& inputs = Inputs();
  const auto pixels = std::make_unique<std::array<std::uint8_t, pc::kDisplayBytes>>();
  const render::FrameTarget target = render::FrameTarget::Frame(pixels->data());
  for (auto _ : benchState) {
    kernels.composeBlock(target, inputs.columns, {.firstRow = 0, .endRow = render::kRows});
    benchmark::ClobberMemory();
  }
  benchState.SetItemsProcessed(benchState.iterations() * pc::kDisplayBytes);
}

using KernelBench = void (*)(benchmark::State&, const render::Kernels&);

struct NamedKernel {
  KernelBench bench;
  const char* name;
};
constexpr std::array kKernels{
    NamedKernel{SetUpRays, "setUpRays"}, NamedKernel{FinishColumns, "finishColumns"},
    NamedKernel{TextureColumns, "textureColumns"}, NamedKernel{ComposeBlock, "composeBlock"}};

// Kind by kind, each unit's beside the others'; a unit the processor lacks is left out.
bool RegisterKernelBenchmarks() {
  for (const NamedKernel& kernel : kKernels) {
    for (const render::VectorUnit unit : render::kVectorUnits) {
      if (!render::HasVectorUnit(unit)) continue;
      const std::string name = std::string("Kernel/") + kernel.name + "/" + BenchNameOf(unit);
      benchmark::RegisterBenchmark(name.c_str(), kernel.bench, render::KernelsFor(unit));
    }
  }
  return true;
}
[[maybe_unused]] const bool kRegistered = RegisterKernelBenchmarks();

}  // namespace
