// The per-pass trace: one line for every pass that composes a frame,
//
//   pass port turn move x y angle bobPhase frame
//
// pass decimal; port the byte read from the keyboard port, 2 hex digits; turn and move
// decimal; x, y and angle the float32 bit patterns, 8 hex digits; bobPhase decimal; frame the
// FNV-1a 64 hash of the 64,000 display bytes, 16 hex digits. Hex digits are lower case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/fnv1a.h"
#include "host/run/hosted_run.h"

namespace host {

using base::Fnv1a64;

// The line of the pass `pass` reports, whose frame hashes to `frame` (its digest where it
// came with one), with its "\n".
std::string FormatTraceLine(const runtime::PassReport& pass, std::uint64_t frame);

// Writes the trace of a run to a file, buffered: a long run has millions of lines. The file
// only ever holds whole lines: a write that fails (a full disk, a file-size limit) takes back
// the part of a line it wrote, and nothing is written after it.
//
// A frame's hash takes about 60 us, every step depending on the one before, where a pass takes
// a few tens. A renderer that composes frames on other threads hashes them there and the report
// carries the hash (WantsFrameDigests); any other frame is copied into a job of frames and
// hashed together with the passes after it (base::FramesBestHashedTogether of them), by other
// threads, or with no hashers by the program's thread once the job is full. The lines are
// written in pass order on the program's thread as their hashes come in (all of them by Close).
class TraceWriter final : public RunObserver {
 public:
  // The hashers a trace uses by default: one fewer than the processors, at most kMostHashers.
  static unsigned DefaultHashers();
  static constexpr unsigned kMostHashers = 4;

  // Writes to `descriptor`, an output opened for writing (CreateOutputFile), and closes it at
  // the end. Of `hashers`, as many as a bounded memory for the frames allows (one where jobs
  // are of sixteen frames). No hashers: the program's thread hashes each job as it fills.
  explicit TraceWriter(int descriptor, unsigned hashers = DefaultHashers());
  ~TraceWriter() override;
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  void PassComposed(const runtime::PassReport& pass, const pc::DisplayView& display) override;
  // A frame whose report carries its hash is not copied, and its line waits only for the
  // lines before it.
  bool WantsFrameDigests() const override { return true; }
  // Writes what is buffered and closes; returns false when some of the trace could not be
  // written.
  bool Close();
  // The system's reason for the first failed write; empty while there was none.
  std::string FailureReason() const;
  // The lines the file holds (after Close, all of them when it did not fail).
  std::uint64_t LinesWritten() const { return linesWritten_; }

 private:
  struct Hashing;

  // Whether lines wait for their hashes; those done by now are written first.
  bool LinesBeingHashed();
  void WriteLine(const runtime::PassReport& pass, std::uint64_t frame);
  void WriteBuffer();
  void Fail(int number, std::size_t bytesWritten);

  std::unique_ptr<Hashing> hashing_;

  int descriptor_;
  std::unique_ptr<char[]> buffer_;
  std::size_t buffered_ = 0;
  std::uint64_t bufferedLines_ = 0;
  std::uint64_t linesWritten_ = 0;
  int failure_ = 0;  // the errno of the first failure
};

}  // namespace host
