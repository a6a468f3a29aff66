#include "host/outputs/run_outputs.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "host/outputs/capture.h"
#include "host/outputs/png_file.h"
#include "host/outputs/recorder.h"
#include "host/outputs/run_statistics.h"
#include "host/outputs/trace.h"
#include "host/run/exit_status.h"
#include "host/run/failure.h"

namespace host {
namespace {

// A capture of an unpaced run is timed as the window runs.
constexpr double kCapturePaceOfAnUnpacedRun = kWindowPace;

template <typename Output, typename... Arguments>
std::unique_ptr<Output> Create(Arguments&&... arguments) {
  try {
    return std::make_unique<Output>(std::forward<Arguments>(arguments)...);
  } catch (const std::system_error& error) {
    throw OutputError(error.what());
  }
}

std::unique_ptr<Capture> CreateCaptureFor(const OutputOptions& options, Pace pace) {
  const std::optional<CaptureFormat> format = CaptureFormatOf(options.capturePath);
  if (!format) throw OutputError(options.capturePath + ": not a capture format");
  try {
    return CreateCapture({options.capturePath, *format, pace.value_or(kCapturePaceOfAnUnpacedRun),
                          options.captureEvery,
                          options.captureScale.value_or(DefaultCaptureScale(*format))});
  } catch (const std::system_error& error) {
    throw OutputError(error.what());
  }
}

std::FILE* CreateFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    throw OutputError(path + ": cannot create: " + std::strerror(errno));
  }
  return file;
}

}  // namespace

void Screenshot::PassComposed(const runtime::PassReport& pass, const pc::DisplayView& display) {
  if (at_ && pass.pass == *at_)
    picture_ = std::make_unique<DisplaySnapshot>(TakeDisplaySnapshot(display));
}

void Screenshot::WaitsForKeystroke(const pc::DisplayView& display) {
  if (!at_ && !picture_) picture_ = std::make_unique<DisplaySnapshot>(TakeDisplaySnapshot(display));
}

RunOutputs::RunOutputs(const OutputOptions& options, Pace pace)
    : options_(options), screenshot_(options.screenshotAt) {
  if (!options.tracePath.empty()) trace_ = Create<TraceWriter>(options.tracePath);
  if (!options.recordPath.empty()) recorder_ = Create<Recorder>(options.recordPath);
  if (!options.capturePath.empty()) capture_ = CreateCaptureFor(options, pace);
  if (options.statsPath || !options.statsJsonPath.empty()) {
    statistics_ = std::make_unique<RunStatistics>();
  }
  if (options.statsPath && !options.statsPath->empty()) statsFile_ = CreateFile(*options.statsPath);
  if (!options.statsJsonPath.empty()) statsJsonFile_ = CreateFile(options.statsJsonPath);
}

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
  const bool written = std::fputs(text.c_str(), to) != EOF && std::fflush(to) == 0;
  if (!written) Report(name + ": cannot write the figures");
  return written;
}

int RunOutputs::Finish(int status, bool interrupted, const pc::DisplayView& display) {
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
  if (recorder_) report(recorder_->Close(), options_.recordPath + ": cannot write the recording");
  if (capture_) report(capture_->Close(), options_.capturePath + ": cannot write the capture");
  if (statistics_) {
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
  if (!options_.screenshotPath.empty() && !interrupted) {
    if (options_.screenshotAt && screenshot_.Picture() == nullptr) {
      report(false, options_.screenshotPath + ": the run ended before pass " +
                        std::to_string(*options_.screenshotAt) + "; no screenshot written");
    } else {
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

Result<std::unique_ptr<RunOutputs>> CreateRunOutputs(const OutputOptions& options, Pace pace) {
  try {
    return std::make_unique<RunOutputs>(options, pace);
  } catch (const OutputError& error) {
    return Failure{error.what(), exit_status::kOutputFailed};
  }
}

}  // namespace host
