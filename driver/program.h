// The program's main sequence: start-up, the frame loop of the walk-through, and the report of
// the pass rate at the end.
#pragma once

#include <cstdint>

#include "driver/program_state.h"
#include "input/viewer.h"

namespace runtime {
class Host;
class Machine;
class RunTime;
}  // namespace runtime

namespace driver {

// One composed pass, as a host's per-pass trace sees it.
struct PassRecord {
  std::uint64_t pass;  // 1 for the first pass
  std::int16_t turn;
  std::int16_t move;
  const input::Viewer& viewer;
};

class PassObserver {
 public:
  virtual ~PassObserver() = default;
  // Called after each pass's frame has been composed into display memory.
  virtual void PassComposed(const PassRecord& record) = 0;
};

// Display mode, the world and its content, the keyboard, and the start of the pass clock.
void StartUp(runtime::RunTime& rt, ProgramState& state);
// Passes until Escape is seen; `observer` may be null.
void RunFrameLoop(runtime::RunTime& rt, ProgramState& state, PassObserver* observer);
// Prints the pass rate over the last frame, waits for a key and ends the program.
[[noreturn]] void Shutdown(runtime::RunTime& rt, ProgramState& state);

// The whole run on `machine`; returns the process's exit status.
int RunProgram(runtime::Machine& machine, runtime::Host& host, PassObserver* observer);

}  // namespace driver
