// The headless host: the keyboard plays a key script, the console is drawn on the emulated
// screen and copied to standard output, and the run can leave a trace and a screenshot behind.
#pragma once

#include "host/options.h"
#include "host/script_keys.h"

namespace host {

// The whole headless run; returns the process's exit status.
int RunHeadless(const Options& options);

}  // namespace host
