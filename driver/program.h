// The program's entry: the whole walk-through on an emulated PC, as a host starts it.
#pragma once

#include "render/render_settings.h"

namespace pc {
class Machine;
}
namespace runtime {
class Host;
}

namespace driver {

// Start-up, the frame loop until Escape, the rate report and the end; returns the process's
// exit status.
int RunProgram(pc::Machine& machine, runtime::Host& host,
               const render::RenderSettings& renderSettings = {});

}  // namespace driver
