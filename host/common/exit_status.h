// The process's exit statuses, beyond the program's own 0 and the run-time error report's.
#pragma once

#include "runtime/run_time_error.h"

namespace host::exit_status {

inline constexpr int kNormal = 0;
inline constexpr int kRunTimeError = runtime::kRunTimeErrorExitStatus;
inline constexpr int kBadInput = 2;      // a bad option or key script, refused before the run
inline constexpr int kNoDisplay = 3;     // the window host found no display
inline constexpr int kOutputFailed = 4;  // the trace or the screenshot could not be written
inline constexpr int kDisplayLost = 5;   // the window's display went away during the run
inline constexpr int kInternalFailure = 70;
inline constexpr int kSignalBase = 128;  // ended by signal N: 128 + N, as shells report it

}  // namespace host::exit_status
