#include "host/outputs/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "host/common/error_text.h"
#include "host/common/standard_output.h"

namespace host {
namespace {

constexpr mode_t kNewFileMode = 0666;  // less the umask, as for any new file

Failure CannotCreate(const std::filesystem::path& path, int number) {
  return {path.string() + ": cannot create: " + ErrorText(number)};
}

}  // namespace

Result<OutputFile> OutputFile::Open(const std::filesystem::path& path) {
  // Opened as it is if it exists, created new otherwise: only a file made here is removed again
  // when the run is refused.
  bool created = false;
  int descriptor = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (descriptor < 0 && errno == ENOENT) {
    descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    created = descriptor >= 0;
    // Made by someone else meanwhile, or a symbolic link to a file that is not there, which an
    // exclusive creation does not follow: opened as any program opens a file to write.
    if (descriptor < 0 && errno == EEXIST) {
      descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kNewFileMode);
    }
  }
  if (descriptor < 0) return CannotCreate(path, errno);
  struct stat status {};
  const bool regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  // A regular file that is standard output's (--trace /dev/stdout > file) is written through
  // standard output's own descriptor: opened again it would start at offset 0 and write over
  // what the program prints there (the rate). Its offset shared, the output follows that text
  // as through a pipe, and the file is left as the shell made it (emptied by >, kept by >>).
  const bool standardOutput = regular && IsStandardOutput(descriptor);
  if (standardOutput) {
    const int shared = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (shared < 0) {
      const int number = errno;
      close(descriptor);
      return CannotCreate(path, number);
    }
    close(descriptor);
    descriptor = shared;
  }
  OutputFile file(path, descriptor, regular && !standardOutput, created);
  // Where the file system has no locks, the outputs are written unlocked, as before.
  if (regular && flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    return Failure{path.string() + ": in use by another run, which holds it locked"};
  }
  return file;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      regular_(other.regular_),
      created_(other.created_) {}

OutputFile::~OutputFile() {
  if (descriptor_ < 0) return;
  if (created_) unlink(path_.c_str());
  close(descriptor_);
}

Result<void> OutputFile::Empty() {
  if (regular_ && ftruncate(descriptor_, 0) != 0) return CannotCreate(path_, errno);
  return {};
}

int OutputFile::Release() {
  return std::exchange(descriptor_, -1);
}

Result<int> CreateOutputFile(const std::filesystem::path& path) {
  OutputFile file = MAZEWALK_TRY(OutputFile::Open(path));
  MAZEWALK_TRY(file.Empty());
  return file.Release();
}

Result<std::FILE*> OpenStream(int descriptor, const std::string& refusal) {
  std::FILE* stream = fdopen(descriptor, "w");
  if (stream == nullptr) {
    const int number = errno;
    close(descriptor);
    return Failure{refusal + ": " + ErrorText(number)};
  }
  return stream;
}

Written WriteAll(int descriptor, const void* bytes, std::size_t size) {
  Written written;
  while (written.bytes < size) {
    const ssize_t count =
        write(descriptor, static_cast<const char*>(bytes) + written.bytes, size - written.bytes);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      written.error = count < 0 ? errno : EIO;
      EndIfStandardOutputBroke(descriptor, written.error);
      return written;
    }
    written.bytes += static_cast<std::size_t>(count);
  }
  return written;
}

}  // namespace host
