// The program driven pass by pass by its host, for a host that must reach any pass of a
// recorded walk without showing the passes before it: a pass's picture is cast and composed
// only when asked for, since nothing the program does later depends on a picture.
#pragma once

#include <cstdint>
#include <memory>

#include "render/render_settings.h"

namespace pc {
class Machine;
}
namespace runtime {
class Host;
}

namespace driver {

class SteppedRun {
 public:
  // Start-up on `machine`, which must outlive the run: the world built, the keyboard prepared.
  // Run-time errors and the host's ProgramEnded come out of here and of Advance as they are.
  SteppedRun(pc::Machine& machine, runtime::Host& host,
             const render::RenderSettings& renderSettings = {});
  ~SteppedRun();
  SteppedRun(const SteppedRun&) = delete;
  SteppedRun& operator=(const SteppedRun&) = delete;

  // The next pass: its keys read (the host's BeforeKeyboardRead), the viewer moved, and, where
  // `compose`, its frame cast and composed into display memory and reported to the host
  // (PassComposed). Returns false for the pass that sees Escape, which composes nothing.
  bool Advance(bool compose);
  // The passes made so far, the one that saw Escape included.
  std::uint64_t Passes() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace driver
