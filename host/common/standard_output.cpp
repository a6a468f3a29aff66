#include "host/common/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace host {
namespace {

// The errno of the first failed write or flush; 0 while none failed.
int firstFailure = 0;

void NoteFailure() {
  if (firstFailure == 0) firstFailure = errno != 0 ? errno : EIO;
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

}  // namespace host
