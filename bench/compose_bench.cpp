#include <benchmark/benchmark.h>

#include "bench/bench_program.h"
#include "motion/viewer.h"
#include "render/private/frame_composer.h"
#include "render/private/ray_caster.h"

namespace {

// The work of every pass: 64,000 pixels from the column buffers.
void ComposeFrame(benchmark::State& benchState) {
  bench::BenchProgram program;
  for (auto _ : benchState) {
    render::ComposeFrame(program.rt, program.viewer, program.state.columnBuffers,
                         program.state.rowDistanceTable, program.state.textureAtlas);
    benchmark::ClobberMemory();
  }
  benchState.SetItemsProcessed(benchState.iterations() * pc::kDisplayBytes);
}
BENCHMARK(ComposeFrame);

// Facing the east wall from as close as the viewer gets: nearly every pixel is a wall pixel.
void ComposeFrameCloseToAWall(benchmark::State& benchState) {
  bench::BenchProgram program;
  motion::Viewer& viewer = program.viewer;
  for (int step = 0; step < 160; ++step) {
    motion::MoveViewer(viewer, 0, -1, program.state.worldMap, program.state.bobTable,
                       program.state.rowDistanceTable);
  }
  render::CastColumns(viewer, program.state.worldMap, program.state.columnBuffers);
  for (auto _ : benchState) {
    render::ComposeFrame(program.rt, viewer, program.state.columnBuffers,
                         program.state.rowDistanceTable, program.state.textureAtlas);
    benchmark::ClobberMemory();
  }
  benchState.SetItemsProcessed(benchState.iterations() * pc::kDisplayBytes);
}
BENCHMARK(ComposeFrameCloseToAWall);

}  // namespace
