/*
 * Writes the key bytes of a walk as script lines, straight to the descriptor. PassStarts notes the
 * last pass and byte, from which RunEnded decides whether to add an Escape, so RunEnded must come
 * before Close, after which Write drops its text.
 */
#include "host/outputs/private/recorder.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "host/outputs/output_file.h"
#include "pc/facts.h"

namespace host {

Recorder::Recorder(int descriptor) : descriptor_(descriptor) {
  Write("# A walk recorded by mazewalk: PASS BYTE, the bytes of one pass in order.\n");
}

Recorder::~Recorder() {
  Close();
}

// Each line is written at once: keys are few, and what was walked stays on disk.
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
  // With `reads` at 50, an Escape as the last byte of pass 50 needs nothing more; if it came in
  // pass 49, an Escape for pass 51 is added.
  const bool endedByEscape = lastPass_ == reads && lastByte_ == pc::keyboard::kEscapeMakeCode;
  if (endedByEscape) return;
  char line[80];
  std::snprintf(line, sizeof line, "# the walk ended here without Escape\n%" PRIu64 " 0x%02X\n",
                reads + 1, pc::keyboard::kEscapeMakeCode);
  Write(line);
}

void Recorder::Write(const char* text) {
  if (descriptor_ < 0) return;
  if (const Written written = WriteAll(descriptor_, text, std::strlen(text)); !written) {
    NoteFailure(written.error);
  }
}

void Recorder::NoteFailure(int number) {
  if (!failed_) failure_ = number;
  failed_ = true;
}

bool Recorder::Close() {
  if (descriptor_ >= 0) {
    if (close(descriptor_) != 0) NoteFailure(errno);
    // Marks the file as closed, so the destructor's Close after an explicit one does not close the
    // descriptor again.
    descriptor_ = -1;
  }
  return !failed_;
}

std::string Recorder::FailureReason() const {
  return failure_ == 0 ? std::string() : std::generic_category().message(failure_);
}

}  // namespace host
