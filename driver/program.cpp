#include "driver/program.h"

#include <algorithm>

#include "driver/private/walk_through.h"
#include "input/keyboard.h"
#include "runtime/numeric.h"
#include "runtime/run_time.h"
#include "runtime/session.h"
#include "world/lookup_tables.h"
#include "world/palette.h"
#include "world/texture_atlas.h"
#include "world/world_map.h"

namespace driver {

namespace {

using runtime::Real;

constexpr std::int16_t kMapItems = world::kMapSize * world::kMapSize;
constexpr std::int16_t kReportRow = 1;
constexpr std::int16_t kReportColumn = 1;
constexpr Real kMicrosecondsPerSecond = 1000000;
constexpr std::int64_t kShortestElapsedMicroseconds = 1;

// Map item i and sky row i are built in one pass; neither depends on the other.
void BuildWorld(runtime::RunTime& rt, ProgramState& state) {
  for (std::int16_t i = 0; i < kMapItems; ++i) {
    world::LoadWorldMapItem(rt, state.worldMap, i);
    world::FillSkyRow(state.rowDistanceTable, i);
  }
  world::BuildTextureAtlas(state.textureAtlas, rt.random());
  world::BuildBobTable(state.bobTable);
}

// The rate counts passes in 64 bits and times the loop on the monotonic clock, rather than
// dividing the wrapping int16 FrameCounter by the difference of two time-of-day readings:
// that quotient turns negative after 32767 passes or across midnight, and a loop ended within
// one timer tick would divide by zero. An elapsed reading of 0 counts as 1 microsecond.
float PassRate(const PassClock& clock) {
  const std::int64_t elapsed =
      std::max(clock.endMicroseconds - clock.startMicroseconds, kShortestElapsedMicroseconds);
  const Real elapsedSeconds = runtime::Divide(Real(elapsed), kMicrosecondsPerSecond);
  return runtime::StoreFloat32(runtime::Divide(Real(clock.passes), elapsedSeconds));
}

}  // namespace

void StartUp(runtime::RunTime& rt, ProgramState& state) {
  rt.SetDisplayMode(runtime::kGraphicsScreen);
  BuildWorld(rt, state);
  state.renderer.Prepare(state.textureAtlas);
  world::ProgramPalette(rt);
  input::PrepareKeyboard(rt);
  // Timed from here: the loop only, after all content is built and the keyboard prepared.
  state.passClock.startTime = rt.ReadTimer();
  state.passClock.startMicroseconds = rt.ReadMonotonicMicroseconds();
  state.frameCounter = 0;
  state.passClock.passes = 0;
}

void Shutdown(runtime::RunTime& rt, ProgramState& state) {
  state.passClock.endMicroseconds = rt.ReadMonotonicMicroseconds();
  rt.SetTextCursor(kReportRow, kReportColumn);
  // The time of day is still read in its place; the rate comes from the monotonic clock.
  rt.ReadTimer();
  rt.PrintNumber(PassRate(state.passClock));
  rt.WaitKey();  // the key itself is not examined
  rt.EndProgram();
}

int RunProgram(pc::Machine& machine, runtime::Host& host,
               const render::RenderSettings& renderSettings) {
  runtime::Session session(machine, host, world::MapRows());
  return session.Run([&renderSettings](runtime::RunTime& rt) {
    ProgramState state;
    state.renderer = render::Renderer(renderSettings);
    StartUp(rt, state);
    RunFrameLoop(rt, state);
    Shutdown(rt, state);
  });
}

}  // namespace driver
