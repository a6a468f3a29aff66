// Standard output as the usual command-line tools treat it: text that could not be written
// there is a failure of the run, reported at its end. A closed pipe is the exception: the
// process ends by SIGPIPE as usual (unless that signal is ignored, when it is a failure too).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

// Called first thing in main(): a standard descriptor that was closed (`>&-`, `2>&-`) would be
// taken by the first output opened, and text meant for it would land in that file. Each closed
// one is opened on /dev/null for the other direction, so that it stays taken and using it
// still fails as on a closed descriptor (a rate that cannot be written is lost output).
void HoldClosedStandardDescriptors();

// Writes and flushes at once; the first failure is kept for StandardOutputFailure.
void WriteStandardOutput(std::string_view bytes);

// Flushes standard output; the message when anything written to it was lost.
std::optional<std::string> StandardOutputFailure();

}  // namespace host
