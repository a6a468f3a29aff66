#include "driver/private/walk_through.h"
#include "input/keyboard.h"
#include "motion/viewer.h"
#include "render/renderer.h"
#include "runtime/numeric.h"
#include "runtime/run_time.h"

namespace driver {

namespace {

constexpr float kStartCoordinate = 1.5f;  // the centre of cell (1, 1)

void CountPass(ProgramState& state) {
  state.frameCounter = runtime::Wrap16(state.frameCounter + 1);
  ++state.passClock.passes;
}

void MotionStep(FrameLoopState& loop, ProgramState& state) {
  motion::MoveViewer(loop.viewer, loop.turn, loop.move, state.worldMap, state.bobTable,
                     state.rowDistanceTable);
  loop.firstPass = 0;
}

runtime::PassReport ReportOf(const ProgramState& state, const FrameLoopState& loop) {
  runtime::PassReport report;
  report.pass = state.passClock.passes;
  report.turn = loop.turn;
  report.move = loop.move;
  report.x = loop.viewer.x;
  report.y = loop.viewer.y;
  report.angle = loop.viewer.angle;
  report.bobPhase = loop.viewer.bobPhase;
  return report;
}

}  // namespace

FrameLoopState StartingLoopState() {
  FrameLoopState loop{};
  loop.viewer.x = kStartCoordinate;
  loop.viewer.y = kStartCoordinate;
  // Until the first motion step, every nonzero port byte asks for a step backward, so the
  // first key of any kind sets the derived viewer fields and casts the first picture.
  loop.firstPass = 1;
  return loop;
}

bool RunPass(runtime::RunTime& rt, ProgramState& state, FrameLoopState& loop) {
  bool castOwed = false;
  return RunPass(rt, state, loop, true, castOwed);
}

bool RunPass(runtime::RunTime& rt, ProgramState& state, FrameLoopState& loop, bool compose,
             bool& castOwed) {
  CountPass(state);
  if (input::PollKeyboard(rt, state.keyTable, loop.firstPass, loop.turn, loop.move)) return false;
  // A pass without a request keeps the last cast and only composes the same picture again.
  if ((loop.move | loop.turn) != 0) {
    MotionStep(loop, state);
    castOwed = true;
  }
  if (!compose) return true;
  if (castOwed) {
    state.renderer.Cast(loop.viewer, state.worldMap, state.columnBuffers);
    castOwed = false;
  }
  state.renderer.Show(rt, loop.viewer, state.columnBuffers, state.rowDistanceTable,
                      state.textureAtlas, ReportOf(state, loop));
  return true;
}

void RunFrameLoop(runtime::RunTime& rt, ProgramState& state) {
  FrameLoopState loop = StartingLoopState();
  try {
    while (RunPass(rt, state, loop)) {
    }
  } catch (...) {
    // The passes before the one that ends the run are shown first, as they were made.
    state.renderer.ShowFramesInFlight(rt);
    throw;
  }
  state.renderer.ShowFramesInFlight(rt);
}

}  // namespace driver
