#include <benchmark/benchmark.h>

#include "bench/bench_program.h"
#include "render/private/ray_caster.h"

namespace {

// 320 rays from the start, turning a little each time so the walks differ.
void CastColumns(benchmark::State& benchState) {
  bench::BenchProgram program;
  motion::Viewer viewer = program.viewer;
  for (auto _ : benchState) {
    viewer.angle += 0.01f;
    render::CastColumns(viewer, program.state.worldMap, program.state.columnBuffers);
    benchmark::ClobberMemory();
  }
  benchState.SetItemsProcessed(benchState.iterations() * render::kColumns);
}
BENCHMARK(CastColumns);

}  // namespace
