#include "bench/bench_program.h"

#include "render/ray_caster.h"
#include "world/world_map.h"

namespace bench {

BenchProgram::BenchProgram() : rt(machine, host, world::MapRows()) {
  rt.StartRunTime();
  driver::StartUp(rt, state);
  viewer.x = 1.5f;
  viewer.y = 1.5f;
  input::MoveViewer(viewer, 0, 1, state.worldMap, state.bobTable, state.rowDistanceTable);
  render::CastColumns(viewer, state.worldMap, state.columnBuffers);
}

void BenchProgram::HoldKey(std::uint8_t byte) {
  machine.KeyboardSend(byte);
  machine.TakeInterrupts();
}

}  // namespace bench
