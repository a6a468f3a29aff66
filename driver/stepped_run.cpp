/*
 * Keeps one run's session, tables and loop state behind a private struct, and makes each step
 * through the same RunPass that the frame loop uses.
 */
#include "driver/stepped_run.h"

#include "driver/private/walk_through.h"
#include "runtime/session.h"
#include "world/world_map.h"

namespace driver {

struct SteppedRun::State {
  State(pc::Machine& machine, runtime::Host& host) : session(machine, host, world::MapRows()) {}

  runtime::Session session;
  ProgramState program;
  FrameLoopState loop = StartingLoopState();
  // A motion step's cast left for the next composed pass (RunPass).
  bool castOwed = false;
};

SteppedRun::SteppedRun(pc::Machine& machine, runtime::Host& host,
                       const render::RenderSettings& renderSettings)
    : state_(std::make_unique<State>(machine, host)) {
  runtime::RunTime& rt = state_->session.Start();
  // The renderer must be in place before StartUp, which prepares it from the texture atlas;
  // assigned later, it would replace the prepared one.
  state_->program.renderer = render::Renderer(renderSettings);
  StartUp(rt, state_->program);
}

// Defaulted here, where State is complete, because unique_ptr needs that to delete it.
SteppedRun::~SteppedRun() = default;

bool SteppedRun::Advance(bool compose) {
  return RunPass(state_->session.Services(), state_->program, state_->loop, compose,
                 state_->castOwed);
}

std::uint64_t SteppedRun::Passes() const {
  return state_->program.passClock.passes;
}

}  // namespace driver
