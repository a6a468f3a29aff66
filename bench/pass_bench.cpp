#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/bench_program.h"

namespace {

constexpr std::uint8_t kRightArrow = 0x4D;

// The program's own pass with Right held: poll, turn, cast, compose and report.
void TurningPass(benchmark::State& benchState) {
  bench::BenchProgram program;
  program.HoldKey(kRightArrow);
  for (auto _ : benchState) {
    benchmark::DoNotOptimize(driver::RunPass(program.rt, program.state, program.loop));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(TurningPass);

}  // namespace
