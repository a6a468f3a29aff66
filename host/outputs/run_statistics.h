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

// The pass times of a run in memory of a fixed size, however long the run (about 340 KB): a
// count for each float32 time with its mantissa cut to 10 bits, from 2^-10 to 2^32 microseconds
// (times beyond are counted at the ends), and the least and the greatest time exactly. Each
// percentile is then the exact nearest-rank time with its mantissa cut so: never above it, and
// less than 0.1 % below it (exact for a time of 11 significant bits, such as a whole number of
// microseconds up to 2048).
class PassTimes {
 public:
  PassTimes();
  void Add(float microseconds);
  std::uint64_t Count() const { return count_; }
  // All zero when no time was added.
  PassTimeSummary Summary() const;

 private:
  // The time of nearest rank `fraction` (1 for the first time, `count_` for the last).
  double AtFraction(double fraction) const;

  std::vector<std::uint64_t> counts_;
  std::uint64_t count_ = 0;
  float least_ = 0.0f;
  float greatest_ = 0.0f;
};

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
  PassTimes passTimes_;
  RunFigures figures_;
};

}  // namespace host
