// Standard output as the usual command-line tools treat it: text that could not be written
// there is a failure of the run, reported at its end. A closed pipe is the exception: the
// process ends by SIGPIPE as usual (unless that signal is ignored, when it is a failure too).
// A closed pipe on any other output (a trace or a recording into a pipe whose reader has gone)
// is that output's failure, reported as any other while the rest are completed.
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

// Called in main() before anything is written: SIGPIPE is ignored from here on, so that a write
// into a pipe whose reader has gone fails with EPIPE instead of ending the process, and every
// write to standard output ends it by SIGPIPE itself (EndIfStandardOutputBroke). One ignored
// from the start stays a failure on standard output too.
void IgnoreBrokenPipes();

// Whether `descriptor` writes where standard output does: descriptor 1, or the same file, pipe
// or device opened again (/dev/stdout).
bool IsStandardOutput(int descriptor);

// After a write to `descriptor` failed with `error`: a closed pipe on standard output ends the
// process by SIGPIPE at once (status 141), as it would without IgnoreBrokenPipes.
void EndIfStandardOutputBroke(int descriptor, int error);

// Writes and flushes at once; the first failure is kept for StandardOutputFailure.
void WriteStandardOutput(std::string_view bytes);

// Flushes standard output; the message when anything written to it was lost.
std::optional<std::string> StandardOutputFailure();

// The status to end the process with, after a run that ended with `status`: where standard
// output lost text, its message is reported and a normal end becomes kOutputFailed.
int WithStandardOutputChecked(int status);

}  // namespace host
