// The window host: the program runs on its own thread while this thread shows display memory
// in an SDL window through the colour table and turns host key events into PC keyboard bytes.
#pragma once

#include "host/options.h"

namespace host {

// The whole windowed run; returns the process's exit status.
int RunWindow(const Options& options);

}  // namespace host
