#include "host/common/standard_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/common/exit_status.h"

namespace host {
namespace {

// A pipe whose reader has gone: [1] is its writing end.
struct GonePipe {
  GonePipe() {
    if (pipe(ends) != 0) std::abort();
    close(ends[0]);
  }
  ~GonePipe() { close(ends[1]); }
  int ends[2] = {-1, -1};
};

// Writes to the pipe (as standard output where `asStandardOutput`), then ends with 0.
void WriteIntoGonePipe(bool asStandardOutput) {
  IgnoreBrokenPipes();
  const GonePipe gone;
  int descriptor = gone.ends[1];
  if (asStandardOutput) {
    dup2(gone.ends[1], STDOUT_FILENO);
    descriptor = open("/dev/stdout", O_WRONLY);  // as --trace /dev/stdout opens it
  }
  const bool written = write(descriptor, "x", 1) == 1;
  EndIfStandardOutputBroke(descriptor, errno);
  std::fprintf(stderr, "%s\n", written ? "written" : "failed");
  std::exit(0);
}

// Another output's closed pipe is only a failed write; standard output's ends the process by
// SIGPIPE as before, also reached through another descriptor on the same pipe.
TEST(StandardOutputTest, OnlyStandardOutputsClosedPipeEndsTheProcess) {
  EXPECT_EXIT(WriteIntoGonePipe(false), ::testing::ExitedWithCode(0), "^failed\n$");
  EXPECT_EXIT(WriteIntoGonePipe(true), ::testing::KilledBySignal(SIGPIPE), "");
}

void WriteRateIntoGonePipe(bool ignoredFromTheStart) {
  if (ignoredFromTheStart) std::signal(SIGPIPE, SIG_IGN);
  IgnoreBrokenPipes();
  const GonePipe gone;
  dup2(gone.ends[1], STDOUT_FILENO);
  WriteStandardOutput("rate\n");
  const int status = WithStandardOutputChecked(exit_status::kNormal);
  std::exit(status);
}

// The rate into a closed pipe: SIGPIPE, or where the signal was ignored from the start (as a
// parent may leave it), standard output's failure.
TEST(StandardOutputTest, TheRateIntoAClosedPipe) {
  EXPECT_EXIT(WriteRateIntoGonePipe(false), ::testing::KilledBySignal(SIGPIPE), "");
  EXPECT_EXIT(WriteRateIntoGonePipe(true), ::testing::ExitedWithCode(exit_status::kOutputFailed),
              "^mazewalk: standard output: cannot write: Broken pipe\n$");
}

}  // namespace
}  // namespace host
