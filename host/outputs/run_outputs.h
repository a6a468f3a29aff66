// The files a run leaves behind, the same on every host: the trace, the recording, the
// figures, the capture and the screenshot. All but the screenshot are created before the run
// starts, so that a walk is never made only to fail at its end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "host/common/failure.h"
#include "host/outputs/output_options.h"
#include "host/picture/display_snapshot.h"
#include "host/run/hosted_run.h"
#include "host/run/pacer.h"

namespace host {

class Capture;
class Recorder;
class RunStatistics;
class TraceWriter;

// The picture a screenshot keeps: the one after pass `at`, or else the one shown when the
// program first waits for a key (the last frame with the rate, before the end clears it).
class Screenshot final : public RunObserver {
 public:
  explicit Screenshot(std::optional<std::uint64_t> at) : at_(at) {}
  void PassComposed(const runtime::PassReport& pass, const pc::DisplayView& display) override;
  void WaitsForKeystroke(const pc::DisplayView& display) override;
  const DisplaySnapshot* Picture() const { return picture_.get(); }

 private:
  std::optional<std::uint64_t> at_;
  std::unique_ptr<DisplaySnapshot> picture_;
};

class RunOutputs {
 public:
  ~RunOutputs();
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;

  void AttachTo(HostedRun& run);
  // After the run, which ended with `status` (however it ended: Escape, a signal, a closed
  // window, a run-time error): writes what is written at the end and closes every file. Returns
  // the status to end with: the run's, or kOutputFailed when an output could not be written.
  int Finish(int status, const pc::DisplayView& display);

 private:
  friend Result<std::unique_ptr<RunOutputs>> CreateRunOutputs(const OutputOptions& options,
                                                              Pace pace,
                                                              std::uint64_t unpacedPasses);
  explicit RunOutputs(const OutputOptions& options);
  bool WriteFigures(std::FILE* to, const std::string& text, const std::string& name);

  const OutputOptions options_;
  std::unique_ptr<TraceWriter> trace_;
  std::unique_ptr<Recorder> recorder_;
  std::unique_ptr<RunStatistics> statistics_;
  std::unique_ptr<Capture> capture_;
  Screenshot screenshot_;
  std::FILE* statsFile_ = nullptr;
  std::FILE* statsJsonFile_ = nullptr;
};

// The outputs the options ask for, or which one cannot be created; `pace` times the capture,
// whose first `unpacedPasses` the run makes at once (RunSettings::unpacedPasses).
Result<std::unique_ptr<RunOutputs>> CreateRunOutputs(const OutputOptions& options, Pace pace,
                                                     std::uint64_t unpacedPasses = 0);

}  // namespace host
