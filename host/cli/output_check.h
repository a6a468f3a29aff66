// A run's outputs, checked before the run on either host: none may overwrite the key script or
// another output, none may be a directory, and the screenshot, which is written at the end,
// must be creatable, so that a walk never runs only to fail at its end.
#pragma once

#include "host/cli/options.h"
#include "host/common/failure.h"

namespace host {

// Nothing when the run may go on. Paths that clash or name what cannot hold the output are bad
// input; a place the system will not let us write is an output failure.
Result<void> CheckOutputs(const Options& options);

}  // namespace host
