#include "bench/bench_program.h"

#include "world/world_map.h"

namespace bench {
namespace {

constexpr std::uint8_t kAnyKey = 0x39;  // Space: its first press takes the first step

}  // namespace

BenchProgram::BenchProgram()
    : session(machine, host, world::MapRows()), loop(driver::StartingLoopState()) {
  session.Start();
  driver::StartUp(rt, state);
  HoldKey(kAnyKey);
  driver::RunPass(rt, state, loop);
}

void BenchProgram::HoldKey(std::uint8_t byte) {
  machine.KeyboardSend(byte);
  machine.TakeInterrupts();
}

}  // namespace bench
