#include "host/outputs/run_outputs.h"

#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

#include "host/common/exit_status.h"
#include "host/common/failure.h"
#include "host/common/standard_output.h"
#include "host/outputs/capture.h"
#include "host/outputs/output_file.h"
#include "host/outputs/png_file.h"
#include "host/outputs/private/recorder.h"
#include "host/outputs/private/trace.h"
#include "host/outputs/run_statistics.h"

namespace host {
namespace {

// A capture of an unpaced run is timed as the window runs.
constexpr double kCapturePaceOfAnUnpacedRun = kWindowPace;

// The capture the path's extension names, not yet given its file.
Result<std::unique_ptr<Capture>> CreateCaptureFor(const OutputOptions& options, Pace pace,
                                                  std::uint64_t unpacedPasses) {
  const std::optional<CaptureFormat> format = CaptureFormatOf(options.capturePath);
  if (!format) return Failure{options.capturePath + ": not a capture format"};
  return CreateCapture({options.capturePath, *format, pace.value_or(kCapturePaceOfAnUnpacedRun),
                        options.captureEvery,
                        options.captureScale.value_or(DefaultCaptureScale(*format)),
                        pace.has_value(), unpacedPasses});
}

// The file at `path` opened and locked, not yet emptied; none for no path.
Result<std::optional<OutputFile>> Opened(const std::string& path) {
  if (path.empty()) return std::optional<OutputFile>();
  return std::optional<OutputFile>(MAZEWALK_TRY(OutputFile::Open(path)));
}

Result<std::FILE*> StreamOf(OutputFile& file) {
  return OpenStream(file.Release(), "cannot write the figures");
}

// ": REASON", or nothing where no reason is known.
std::string Because(const std::string& reason) {
  return reason.empty() ? std::string() : ": " + reason;
}

// Zero stands for an errno that was never set and adds nothing to the message.
std::string Because(int number) {
  return Because(number != 0 ? std::generic_category().message(number) : std::string());
}

}  // namespace

// Only the pass whose number equals `at_` is kept. With no number set this does nothing and
// WaitsForKeystroke picks the picture.
void Screenshot::PassComposed(const runtime::PassReport& pass, const pc::DisplayView& display) {
  if (at_ && pass.pass == *at_)
    picture_ = std::make_unique<DisplaySnapshot>(TakeDisplaySnapshot(display));
}

// Testing `picture_` keeps the first wait's picture; without it each later wait would replace it.
void Screenshot::WaitsForKeystroke(const pc::DisplayView& display) {
  if (!at_ && !picture_) picture_ = std::make_unique<DisplaySnapshot>(TakeDisplaySnapshot(display));
}

RunOutputs::RunOutputs(const OutputOptions& options)
    : options_(options), screenshot_(options.screenshotAt) {}

RunOutputs::~RunOutputs() {
  if (statsFile_ != nullptr) std::fclose(statsFile_);
  if (statsJsonFile_ != nullptr) std::fclose(statsJsonFile_);
}

void RunOutputs::AttachTo(HostedRun& run) {
  // The figures first, so that a pass's time leaves out what the other outputs do with it.
  if (statistics_) run.Observe(*statistics_);
  if (trace_) run.Observe(*trace_);
  if (recorder_) run.Observe(*recorder_);
  if (capture_) run.Observe(*capture_);
  if (!options_.screenshotPath.empty()) run.Observe(screenshot_);
}

bool RunOutputs::WriteFigures(std::FILE* to, const std::string& text, const std::string& name) {
  errno = 0;
  const bool written = std::fputs(text.c_str(), to) != EOF && std::fflush(to) == 0;
  if (!written) {
    const int number = errno;
    EndIfStandardOutputBroke(fileno(to), number);
    Report(name + ": cannot write the figures" + Because(number));
  }
  return written;
}

// Every output is finished even when an earlier one failed, so one run can report several
// failures. A single failure is enough to replace the run's own status.
int RunOutputs::Finish(int status, const pc::DisplayView& display) {
  bool failed = false;
  const auto report = [&failed](bool ok, const std::string& what) {
    if (ok) return;
    Report(what);
    failed = true;
  };
  if (trace_ && !trace_->Close()) {
    report(false, options_.tracePath + ": cannot write the trace: " + trace_->FailureReason() +
                      " (it holds the first " + std::to_string(trace_->LinesWritten()) +
                      " lines, each whole)");
  }
  if (recorder_ && !recorder_->Close()) {
    report(false, options_.recordPath + ": cannot write the recording" +
                      Because(recorder_->FailureReason()));
  }
  if (capture_ && !capture_->Close()) {
    report(false, options_.capturePath + ": cannot write the capture" +
                      Because(capture_->FailureReason()));
  }
  if (statistics_) {
    // The stats path has three states: unset writes no text, empty writes to standard error, and
    // anything else writes to the file opened in the constructor.
    if (statsFile_ != nullptr || (options_.statsPath && options_.statsPath->empty())) {
      failed |= !WriteFigures(statsFile_ != nullptr ? statsFile_ : stderr,
                              FormatFigures(statistics_->Figures()),
                              statsFile_ != nullptr ? *options_.statsPath : "standard error");
    }
    if (statsJsonFile_ != nullptr) {
      failed |= !WriteFigures(statsJsonFile_, FormatFiguresAsJson(statistics_->Figures()),
                              options_.statsJsonPath);
    }
  }
  // Also after a signal: the picture asked for, or else the last one the walk made.
  if (!options_.screenshotPath.empty()) {
    // When a pass was asked for by number and never composed, no other picture is put in its
    // place: the run reports the failure and writes no file.
    if (options_.screenshotAt && screenshot_.Picture() == nullptr) {
      report(false, options_.screenshotPath + ": the run ended before pass " +
                        std::to_string(*options_.screenshotAt) + "; no screenshot written");
    } else {
      // Without a number and without a wait for a key, the display as it stands now is taken.
      const DisplaySnapshot picture =
          screenshot_.Picture() ? *screenshot_.Picture() : TakeDisplaySnapshot(display);
      if (const Result<void> written = WriteIndexedPng(options_.screenshotPath, picture);
          !written) {
        report(false, written.failure().message);
      }
    }
  }
  return failed ? exit_status::kOutputFailed : status;
}

Result<std::unique_ptr<RunOutputs>> CreateRunOutputs(const OutputOptions& options, Pace pace,
                                                     std::uint64_t unpacedPasses) {
  // Every file is opened, and locked against other runs, and the capture's encoder made (which
  // the system may refuse) before any file is emptied: a run refused for an output in use by
  // another, or for a capture that cannot be made, leaves every file as it was.
  std::optional<OutputFile> trace = MAZEWALK_TRY(Opened(options.tracePath));
  std::optional<OutputFile> record = MAZEWALK_TRY(Opened(options.recordPath));
  std::optional<OutputFile> capture = MAZEWALK_TRY(Opened(options.capturePath));
  std::optional<OutputFile> stats = MAZEWALK_TRY(Opened(options.statsPath.value_or("")));
  std::optional<OutputFile> statsJson = MAZEWALK_TRY(Opened(options.statsJsonPath));
  std::unique_ptr<Capture> capturing;
  if (capture) capturing = MAZEWALK_TRY(CreateCaptureFor(options, pace, unpacedPasses));
  for (std::optional<OutputFile>* file : {&trace, &record, &capture, &stats, &statsJson}) {
    if (*file) MAZEWALK_TRY((*file)->Empty());
  }
  std::unique_ptr<RunOutputs> outputs(new RunOutputs(options));
  if (trace) outputs->trace_ = std::make_unique<TraceWriter>(trace->Release());
  if (record) outputs->recorder_ = std::make_unique<Recorder>(record->Release());
  if (capture) {
    MAZEWALK_TRY(capturing->Start(capture->Release()));
    outputs->capture_ = std::move(capturing);
  }
  if (options.statsPath || !options.statsJsonPath.empty()) {
    outputs->statistics_ = std::make_unique<RunStatistics>();
  }
  if (stats) outputs->statsFile_ = MAZEWALK_TRY(StreamOf(*stats));
  if (statsJson) outputs->statsJsonFile_ = MAZEWALK_TRY(StreamOf(*statsJson));
  return outputs;
}

}  // namespace host
