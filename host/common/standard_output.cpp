#include "host/common/standard_output.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <system_error>

#include "host/common/exit_status.h"
#include "host/common/failure.h"

namespace host {
namespace {

// The errno of the first failed write or flush; 0 while none failed.
int firstFailure = 0;
// Whether SIGPIPE was ignored when the process started (as by a parent that ignores it).
bool brokenPipesIgnoredFromTheStart = false;

void NoteFailure() {
  EndIfStandardOutputBroke(STDOUT_FILENO, errno);
  if (firstFailure == 0) firstFailure = errno != 0 ? errno : EIO;
}

// The default SIGPIPE, raised on this thread with the signal let through: the process ends as
// if the write itself had raised it.
[[noreturn]] void EndByBrokenPipe() {
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t brokenPipe;
  sigemptyset(&brokenPipe);
  sigaddset(&brokenPipe, SIGPIPE);
  pthread_sigmask(SIG_UNBLOCK, &brokenPipe, nullptr);
  std::raise(SIGPIPE);
  _exit(exit_status::kSignalBase + SIGPIPE);  // not reached: the signal ends the process
}

}  // namespace

void HoldClosedStandardDescriptors() {
  for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower ones are open by now, so this takes the closed one itself.
    const int held = open("/dev/null", descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != descriptor) {
      dup2(held, descriptor);
      close(held);
    }
  }
}

void IgnoreBrokenPipes() {
  brokenPipesIgnoredFromTheStart = std::signal(SIGPIPE, SIG_IGN) == SIG_IGN;
}

bool IsStandardOutput(int descriptor) {
  if (descriptor == STDOUT_FILENO) return true;
  struct stat output {};
  struct stat other {};
  return fstat(STDOUT_FILENO, &output) == 0 && fstat(descriptor, &other) == 0 &&
         output.st_dev == other.st_dev && output.st_ino == other.st_ino;
}

void EndIfStandardOutputBroke(int descriptor, int error) {
  if (error == EPIPE && !brokenPipesIgnoredFromTheStart && IsStandardOutput(descriptor)) {
    EndByBrokenPipe();
  }
}

void WriteStandardOutput(std::string_view bytes) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) NoteFailure();
  errno = 0;
  if (std::fflush(stdout) != 0) NoteFailure();
}

std::optional<std::string> StandardOutputFailure() {
  errno = 0;
  // Text written through std::cout (help, version) sits in the same buffer.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) NoteFailure();
  if (firstFailure == 0) return std::nullopt;
  return "standard output: cannot write: " + std::generic_category().message(firstFailure);
}

int WithStandardOutputChecked(int status) {
  if (const std::optional<std::string> failure = StandardOutputFailure()) {
    Report(*failure);
    return status == exit_status::kNormal ? exit_status::kOutputFailed : status;
  }
  return status;
}

}  // namespace host
