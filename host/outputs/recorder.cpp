/*
 * Writes input bytes as text lines, each with the number of the pass that read it, and sees that
 * the walk ends with an Escape. Lines go through Write; the first failure is remembered while
 * later writes are still tried. Close, which the destructor also runs, tells whether anything
 * failed.
 */
#include "host/outputs/recorder.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <system_error>

#include "host/outputs/output_file.h"
#include "pc/facts.h"

namespace host {

Recorder::Recorder(int descriptor) : file_(fdopen(descriptor, "w")) {
  if (file_ == nullptr) {
    // Saved first, since close may overwrite errno.
    const int number = errno;
    close(descriptor);
    throw std::system_error(number, std::generic_category(), "cannot write the recording");
  }
  Write("# A walk recorded by mazewalk: PASS BYTE, the bytes of one pass in order.\n");
}

Recorder::Recorder(const std::filesystem::path& path) : Recorder(CreateOutputFile(path)) {}

Recorder::~Recorder() {
  Close();
}

// Each line is flushed at once: keys are few, and what was walked stays on disk.
void Recorder::PassStarts(std::uint64_t read, std::span<const std::uint8_t> bytes,
                          std::chrono::steady_clock::time_point /*at*/) {
  for (const std::uint8_t byte : bytes) {
    char line[40];
    std::snprintf(line, sizeof line, "%" PRIu64 " 0x%02X\n", read, byte);
    Write(line);
    lastPass_ = read;
    lastByte_ = byte;
  }
}

void Recorder::RunEnded(std::uint64_t reads) {
  // Escape counts only as the last byte recorded, in the final pass; otherwise, after 500 reads,
  // one is added for pass 501.
  const bool endedByEscape = lastPass_ == reads && lastByte_ == pc::keyboard::kEscapeMakeCode;
  if (endedByEscape) return;
  char line[80];
  std::snprintf(line, sizeof line, "# the walk ended here without Escape\n%" PRIu64 " 0x%02X\n",
                reads + 1, pc::keyboard::kEscapeMakeCode);
  Write(line);
}

void Recorder::Write(const char* text) {
  if (file_ == nullptr) return;
  // Cleared so that a stale value is not taken for this write's reason.
  errno = 0;
  if (std::fputs(text, file_) == EOF || std::fflush(file_) != 0) NoteFailure();
}

void Recorder::NoteFailure() {
  if (!failed_) failure_ = errno;
  failed_ = true;
}

bool Recorder::Close() {
  if (file_ != nullptr) {
    errno = 0;
    if (std::fclose(file_) != 0) NoteFailure();
    // Lets a second Close skip fclose and turns later writes into no-ops.
    file_ = nullptr;
  }
  return !failed_;
}

std::string Recorder::FailureReason() const {
  return failure_ == 0 ? std::string() : std::generic_category().message(failure_);
}

}  // namespace host
