// The program's main sequence, step by step: start-up, the passes of the frame loop, and the
// report of the pass rate at the end.
#pragma once

#include <cstdint>

#include "driver/private/program_state.h"
#include "motion/viewer.h"

namespace runtime {
class RunTime;
}

namespace driver {

// The frame loop's own state: lives from entry to return of the loop.
struct FrameLoopState {
  motion::Viewer viewer{};
  std::int16_t turn = 0;
  std::int16_t move = 0;
  std::int16_t firstPass = 0;
};

// Zero apart from the start values: the viewer at the centre of cell (1, 1), firstPass 1.
FrameLoopState StartingLoopState();

// Display mode, the world and its content, the keyboard, and the start of the pass clock.
void StartUp(runtime::RunTime& rt, ProgramState& state);
// One pass of the frame loop; returns false when Escape ended the loop instead.
bool RunPass(runtime::RunTime& rt, ProgramState& state, FrameLoopState& loop);
// The same pass with its picture only where `compose`: a motion step's cast is then owed
// (`castOwed`) to the next pass composed, which casts from the viewer as it is by then, the
// viewer of the last motion step. Nothing later depends on a picture, so the passes between
// two composed ones end in the state they would have reached showing every picture.
bool RunPass(runtime::RunTime& rt, ProgramState& state, FrameLoopState& loop, bool compose,
             bool& castOwed);
// Passes until Escape is seen.
void RunFrameLoop(runtime::RunTime& rt, ProgramState& state);
// Prints the pass rate over the last frame, waits for a key and ends the program.
[[noreturn]] void Shutdown(runtime::RunTime& rt, ProgramState& state);

}  // namespace driver
