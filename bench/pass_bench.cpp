#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/bench_program.h"
#include "input/keyboard.h"
#include "render/frame_composer.h"
#include "render/ray_caster.h"

namespace {

constexpr std::uint8_t kRightArrow = 0x4D;

// A whole motion pass with Right held: poll, turn, cast and compose.
void TurningPass(benchmark::State& benchState) {
  bench::BenchProgram program;
  driver::ProgramState& state = program.state;
  program.HoldKey(kRightArrow);
  std::int16_t turn = 0;
  std::int16_t move = 0;
  for (auto _ : benchState) {
    state.frameCounter = static_cast<std::int16_t>(state.frameCounter + 1);
    benchmark::DoNotOptimize(input::PollKeyboard(program.rt, state.keyTable, 0, turn, move));
    input::MoveViewer(program.viewer, turn, move, state.worldMap, state.bobTable,
                      state.rowDistanceTable);
    render::CastColumns(program.viewer, state.worldMap, state.columnBuffers);
    render::ComposeFrame(program.rt, program.viewer, state.columnBuffers, state.rowDistanceTable,
                         state.textureAtlas);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(TurningPass);

}  // namespace
