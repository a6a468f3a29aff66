// Standard output as the usual command-line tools treat it: text that could not be written
// there is a failure of the run, reported at its end. A closed pipe is the exception: the
// process ends by SIGPIPE as usual (unless that signal is ignored, when it is a failure too).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

// Writes and flushes at once; the first failure is kept for StandardOutputFailure.
void WriteStandardOutput(std::string_view bytes);

// Flushes standard output; the message when anything written to it was lost.
std::optional<std::string> StandardOutputFailure();

}  // namespace host
