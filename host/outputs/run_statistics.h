// The figures of a run: how many passes, how long the frame loop took, and how long one pass
// took (from its read of the keyboard port to its composed frame, the pacer's wait left out).
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/run/hosted_run.h"

namespace host {

struct PassTimeSummary {
  double minimum = 0.0;  // microseconds, as are the others
  double median = 0.0;
  double percentile95 = 0.0;
  double percentile99 = 0.0;
  double maximum = 0.0;
};

struct RunFigures {
  std::uint64_t passes = 0;       // reads of the keyboard port, the Escape pass included
  double loopSeconds = 0.0;       // from the first read to the last
  double passesPerSecond = 0.0;   // the reads after the first, over that time
  std::uint64_t timedPasses = 0;  // composed passes
  PassTimeSummary passTime;
};

// Nearest-rank percentiles of the given times; all zero when there are none.
PassTimeSummary Summarise(std::vector<float> microseconds);

// Labelled lines, each ending in "\n".
std::string FormatFigures(const RunFigures& figures);
// One JSON object and "\n".
std::string FormatFiguresAsJson(const RunFigures& figures);

class RunStatistics final : public RunObserver {
 public:
  using Clock = std::chrono::steady_clock;

  void PassStarts(std::uint64_t read, std::span<const std::uint8_t> bytes,
                  Clock::time_point at) override;
  void PassComposed(const runtime::PassReport& pass, const pc::DisplayView& display) override;
  void RunEnded(std::uint64_t reads) override;

  const RunFigures& Figures() const { return figures_; }

 private:
  Clock::time_point firstStart_{};
  Clock::time_point lastStart_{};
  std::vector<float> passMicroseconds_;  // four bytes a pass: a long run stays small
  RunFigures figures_;
};

}  // namespace host
