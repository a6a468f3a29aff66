#include "host/outputs/run_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host {
namespace {

// The smallest time that at least `fraction` of the passes did not exceed.
double NearestRank(const std::vector<float>& sorted, double fraction) {
  const auto rank =
      static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
  return static_cast<double>(sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1]);
}

}  // namespace

PassTimeSummary Summarise(std::vector<float> microseconds) {
  if (microseconds.empty()) return {};
  std::sort(microseconds.begin(), microseconds.end());
  return {static_cast<double>(microseconds.front()), NearestRank(microseconds, 0.5),
          NearestRank(microseconds, 0.95), NearestRank(microseconds, 0.99),
          static_cast<double>(microseconds.back())};
}

std::string FormatFigures(const RunFigures& figures) {
  char text[512];
  const PassTimeSummary& time = figures.passTime;
  std::snprintf(text, sizeof text,
                "passes: %llu\n"
                "frame loop: %.6f s (from the first pass to the last)\n"
                "passes per second: %.3f\n"
                "pass time (us, %llu composed passes): min %.1f, median %.1f, p95 %.1f, "
                "p99 %.1f, max %.1f\n",
                static_cast<unsigned long long>(figures.passes), figures.loopSeconds,
                figures.passesPerSecond, static_cast<unsigned long long>(figures.timedPasses),
                time.minimum, time.median, time.percentile95, time.percentile99, time.maximum);
  return text;
}

void RunStatistics::PassStarts(std::uint64_t read, std::span<const std::uint8_t> /*bytes*/,
                               Clock::time_point at) {
  lastStart_ = at;
  if (read == 1) firstStart_ = lastStart_;
}

void RunStatistics::PassComposed(const runtime::PassReport& /*pass*/,
                                 const pc::DisplayView& /*display*/) {
  const std::chrono::duration<double, std::micro> took = Clock::now() - lastStart_;
  passMicroseconds_.push_back(static_cast<float>(took.count()));
}

void RunStatistics::RunEnded(std::uint64_t reads) {
  figures_.passes = reads;
  const std::chrono::duration<double> loop = lastStart_ - firstStart_;
  figures_.loopSeconds = reads > 0 ? loop.count() : 0.0;
  figures_.passesPerSecond =
      figures_.loopSeconds > 0.0 ? static_cast<double>(reads - 1) / figures_.loopSeconds : 0.0;
  figures_.timedPasses = passMicroseconds_.size();
  figures_.passTime = Summarise(std::move(passMicroseconds_));
}

}  // namespace host
