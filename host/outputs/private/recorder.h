// Records a walk as a key script while it is made: for every pass, the keyboard bytes that
// reached the program's port, in order. Replaying the script headless gives the same passes,
// whatever pace the walk was made at.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "host/run/hosted_run.h"

namespace host {

class Recorder final : public RunObserver {
 public:
  // Writes to `descriptor`, an output opened for writing (CreateOutputFile), and closes it at
  // the end.
  explicit Recorder(int descriptor);
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void PassStarts(std::uint64_t read, std::span<const std::uint8_t> bytes,
                  std::chrono::steady_clock::time_point at) override;
  void PassComposed(const runtime::PassReport&, const pc::DisplayView&) override {}
  // A walk that did not end with Escape (a signal, a closed window, a run-time error) gets an
  // Escape on the pass after its last, so the script is valid and its replay stops there.
  void RunEnded(std::uint64_t reads) override;
  // Closes the file; returns false when some of it could not be written.
  bool Close();
  // The system's reason for the first failed write; empty while there was none.
  std::string FailureReason() const;

 private:
  void Write(const char* text);
  void NoteFailure(int number);

  int descriptor_;
  std::uint64_t lastPass_ = 0;
  std::uint8_t lastByte_ = 0;
  bool failed_ = false;
  int failure_ = 0;  // the errno of the first failure
};

}  // namespace host
